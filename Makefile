# make demo   - install what is missing, build, list and extract the sample
# make test   - install what is missing, build, run every test (also under ASan+UBSan)
# make fuzz   - run every fuzz target FUZZ_SECONDS; findings go to tests/fuzz_regressions/,
#               the kept corpus fuzz/corpus/TARGET.tar.gz is merged anew (commit both)
# make fuzz-smoke - every fuzz target for FUZZ_SMOKE_SECONDS (15 minutes); fails on any finding
# make bench  - extraction and listing speed through the built library (BENCH_ARGS: see bench/bench.cpp);
#               installs the benchmark's libdeflate and zlib (i386) when they are missing
# make install - the library and zuzad_ero.pc (in lib/i386-linux-gnu), zuzad_ero.h, lzhview, lzhmake,
#               their man pages and bash completions under PREFIX (default /usr/local), staged under DESTDIR
# make install-strip - the same with the programs and the library stripped of their debugging symbols
BUILD ?= build
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

PREFIX ?= /usr/local
DESTDIR ?=

.PHONY: all deps build test demo clean fuzz-build fuzz fuzz-smoke bench install install-strip

all: build

deps:
	@./scripts/install-deps.sh

$(BUILD)/CMakeCache.txt: | deps
	cmake -S . -B $(BUILD) -DCMAKE_TOOLCHAIN_FILE=cmake/i386.cmake $(CMAKE_FLAGS)

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The memory-check tests run under valgrind when it is there.
test: export WITH_VALGRIND := 1
test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	$(MAKE) --no-print-directory build BUILD=$(BUILD)-asan CMAKE_FLAGS="$(CMAKE_FLAGS) -DZUZAD_SANITIZE=ON"
	ctest --test-dir $(BUILD)-asan --output-on-failure -j $(JOBS)

install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

install-strip: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)" --strip

# The bundled sample, listed and extracted by lzhview into $(BUILD)/demo.
DEMO_DIR = $(BUILD)/demo
demo: build
	$(BUILD)/bin/lzhview list examples/sample.lzh
	@rm -rf $(DEMO_DIR)
	$(BUILD)/bin/lzhview extract examples/sample.lzh -C $(DEMO_DIR) -v
	@echo "The members of examples/sample.lzh are in $(DEMO_DIR)/ (listed above)."

FUZZ_SECONDS ?= 600
# Long enough to reach, more often than not, a fault as rare as the fast
# path's over-read was: seeded with the corpus, one worker of the
# -lh4-/-lh7- target first reached it after 416, 681, 1192 and 1303 s in
# four runs of eight, and the other four ran 900 to 1500 s without (a
# median of about 1300 s); each target gets cores / targets workers, two
# on this machine's 15 cores.
FUZZ_SMOKE_SECONDS ?= 900
fuzz-build: export WITH_FUZZ := 1
fuzz-build: deps
	cmake -S fuzz -B $(BUILD)-fuzz -DCMAKE_CXX_COMPILER=clang++-14
	cmake --build $(BUILD)-fuzz -j $(JOBS)

fuzz: fuzz-build
	fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SECONDS) 1

fuzz-smoke: fuzz-build
	fuzz/run.sh $(BUILD)-fuzz $(FUZZ_SMOKE_SECONDS) 0

BENCH_ARGS ?=
# The build leaves the benchmark out where its packages are missing: here
# they are installed, and the build is configured with it.
bench: export WITH_BENCH := 1
bench: build
	cmake -S . -B $(BUILD) -DZUZAD_BENCH=ON
	cmake --build $(BUILD) -j $(JOBS) --target zuzad_bench
	$(BUILD)/bin/zuzad_bench $(BENCH_ARGS)

clean:
	rm -rf $(BUILD) $(BUILD)-asan $(BUILD)-fuzz

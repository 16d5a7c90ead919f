# The filter's sources, in one list that every build of it goes by: the
# library and its static build (CMakeLists.txt), the fuzz targets
# (fuzz/CMakeLists.txt), and the part lzhview compiles in
# (host/lzhview/CMakeLists.txt).
get_filename_component(FILTER_ROOT ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

file(GLOB_RECURSE FILTER_SOURCES CONFIGURE_DEPENDS ${FILTER_ROOT}/vu_dov/*.cpp ${FILTER_ROOT}/vir_uru/*.cpp)

# The record's seam into one member's decoding serves the unit tests of
# the loop only: it goes into the static build, neither into the shared
# library nor into the fuzz targets.
set(FILTER_TEST_SEAMS ${FILTER_ROOT}/vu_dov/interface/member_decoding.cpp)
list(REMOVE_ITEM FILTER_SOURCES ${FILTER_TEST_SEAMS})

# The header reader with what it needs (the host-stream adapters, the
# UNIX-time conversion, the names' text, the CRC-16), for a host that
# reads headers itself.
set(FILTER_HEADER_READER_SOURCES
    ${FILTER_ROOT}/vu_dov/catalogue/header_reader.cpp
    ${FILTER_ROOT}/vu_dov/catalogue/dos_time.cpp
    ${FILTER_ROOT}/vu_dov/catalogue/name_text.cpp
    ${FILTER_ROOT}/vu_dov/catalogue/crc16.cpp
    ${FILTER_ROOT}/vu_dov/catalogue/crc16_folding.cpp
    ${FILTER_ROOT}/vu_dov/catalogue/crc16_tables.cpp
    ${FILTER_ROOT}/vu_dov/catalogue/crc16_wide_folding.cpp
    ${FILTER_ROOT}/vu_dov/host_link/host_stream.cpp)

// Progress while extracting.  The bar is drawn on standard error only when
// that is a terminal, one line per member with its name; otherwise
// extraction is silent.
#ifndef LZHVIEW_PROGRESS_H
#define LZHVIEW_PROGRESS_H

#include <stdint.h>
#include <stdio.h>

#include <string>

namespace lzhview {

// Columns a UTF-8 text takes on a terminal (East Asian wide characters
// take two).
size_t DisplayWidth(const std::string& utf8);

class ProgressBar {
public:
    // Drawn on `terminal` when it is one, unless not `wanted` (-q).
    explicit ProgressBar(FILE* terminal, bool wanted = true);
    bool enabled() const { return enabled_; }

    void Start(const std::string& name);
    void Update(uint32_t percent);
    // Ends the member's line (the bar stays as it was last drawn).
    void Finish();

private:
    void Draw(uint32_t percent);

    FILE* out_;
    bool enabled_;
    bool drawing_ = false;
    int last_ = -1;
    std::string name_;
};

}  // namespace lzhview

#endif

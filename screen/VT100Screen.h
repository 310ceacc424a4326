// TVT100Screen: the screen of the VT100 engine. The screen base with its own
// geometry: one page of 100 rows by 130 columns, cleared at construction.
#pragma once

#include "screen/CustomScreen.h"

class TVT100Screen : public TCustomScreen {
public:
    static constexpr int kRows = 100;
    static constexpr int kColumns = 130;
    static constexpr int kPages = 1;

    explicit TVT100Screen(TLogger* logger = nullptr);
};

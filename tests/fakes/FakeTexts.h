// FakeTexts: texts the test sets, by identifier. A missing text reads "not
// found", as in the program, or "[id]" when made with Missing::ShowsId, so
// that a test can see which identifier was used: showStatus("[10007]myhost").
#pragma once

#include <map>
#include <string>

#include "platform/Texts.h"

class FakeTexts : public Texts {
public:
    enum class Missing { NotFound, ShowsId };
    explicit FakeTexts(Missing missing = Missing::NotFound) : missing_(missing) {}

    std::map<int, std::string> texts;

    std::string loadStr(int id) override {
        const auto it = texts.find(id);
        if (it != texts.end()) return it->second;
        return missing_ == Missing::ShowsId ? "[" + std::to_string(id) + "]" : "not found";
    }

private:
    Missing missing_;
};

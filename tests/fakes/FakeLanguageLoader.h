// FakeLanguageLoader: records the locales whose texts were asked for; the
// test says whether their language files exist.
#pragma once

#include <string>
#include <vector>

#include "platform/LanguageLoader.h"

class FakeLanguageLoader : public LanguageLoader {
public:
    std::vector<std::string> languageLoads;
    bool languageAvailable = true;

    bool reloadLanguage(const std::string& locale) override {
        languageLoads.push_back(locale);
        return languageAvailable;
    }
};

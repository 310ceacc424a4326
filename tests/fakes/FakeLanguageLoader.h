// FakeLanguageLoader: records the locales whose texts were asked for; the
// test says whether their language files exist. A locale whose file exists
// becomes the one in use.
#pragma once

#include <string>
#include <vector>

#include "platform/LanguageLoader.h"

class FakeLanguageLoader : public LanguageLoader {
public:
    std::vector<std::string> languageLoads;
    bool languageAvailable = true;
    std::string locale = "EN_US";
    std::string defaultLocale = "EN_US";

    bool reloadLanguage(const std::string& name) override {
        languageLoads.push_back(name);
        if (languageAvailable) locale = name;
        return languageAvailable;
    }
    std::string currentLocale() const override { return locale; }
    void useDefaultLocale() override { locale = defaultLocale; }
};

// The text of a PDF file as pdftotext (poppler-utils) reads it: pages in
// order, each ended by a form feed. Nothing when pdftotext is missing.
#pragma once

#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

inline std::optional<std::string> pdfText(const std::string& pdfPath) {
    const char* tool = "/usr/bin/pdftotext";
    if (!std::filesystem::exists(tool)) return std::nullopt;
    const std::string command = std::string(tool) + " -layout '" + pdfPath + "' - 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) text.append(chunk, n);
    pclose(pipe);
    return text;
}

// The lines of a page's text without their leading blanks, blank lines dropped.
inline std::string pageLines(const std::string& page) {
    std::string out;
    size_t start = 0;
    while (start <= page.size()) {
        size_t end = page.find('\n', start);
        if (end == std::string::npos) end = page.size();
        std::string line = page.substr(start, end - start);
        line.erase(0, line.find_first_not_of(' '));
        line.erase(line.find_last_not_of(" \r") + 1);
        if (!line.empty()) out += line + "\n";
        start = end + 1;
    }
    return out;
}

// Where pdftotext (poppler-utils) finds each word, in points from the top
// left of its page. Nothing when pdftotext is missing.
struct PdfWord {
    double xMin, yMin, xMax, yMax;
    std::string text;
};

inline std::optional<std::vector<PdfWord>> pdfWords(const std::string& pdfPath) {
    const char* tool = "/usr/bin/pdftotext";
    if (!std::filesystem::exists(tool)) return std::nullopt;
    const std::string command = std::string(tool) + " -bbox '" + pdfPath + "' - 2>/dev/null";
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    std::string html;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0) html.append(chunk, n);
    pclose(pipe);
    std::vector<PdfWord> words;
    const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>");
    for (auto it = std::sregex_iterator(html.begin(), html.end(), word); it != std::sregex_iterator(); ++it)
        words.push_back(
            {std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]), std::stod((*it)[4]), (*it)[5]});
    return words;
}

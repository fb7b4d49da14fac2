// watch --plot: the SVG is well-formed XML (read with the system's XmlLite parser) and
// holds three series with one point per successful read, axes with units and a legend.
#include "gsensor_run.h"

#include <objbase.h>
#include <shlwapi.h>
#include <xmllite.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace halvik::cli {
namespace {

using ::testing::HasSubstr;

struct PlotContents
{
    bool wellFormed = false;
    std::string error;
    std::map<std::string, size_t> pointsPerSeries; // "series-x" -> points
    std::vector<std::string> texts;
};

std::string Narrow(const wchar_t* text)
{
    std::string narrow;
    for (; *text != L'\0'; ++text)
        narrow += static_cast<char>(*text);
    return narrow;
}

size_t CountPoints(const std::string& points)
{
    std::istringstream pairs(points);
    std::string pair;
    size_t count = 0;
    while (pairs >> pair)
        count += pair.find(',') != std::string::npos ? 1 : 0;
    return count;
}

std::string Attribute(IXmlReader* reader, const wchar_t* name)
{
    if (reader->MoveToAttributeByName(name, nullptr) != S_OK)
        return {};
    const wchar_t* value = nullptr;
    reader->GetValue(&value, nullptr);
    std::string text = Narrow(value);
    reader->MoveToElement();
    return text;
}

// The toolchain has no import library for xmllite.dll; its one entry point is resolved instead.
HRESULT CreateReader(IXmlReader** reader)
{
    using CreateXmlReaderFn = HRESULT(WINAPI*)(REFIID, void**, IMalloc*);
    const HMODULE module = LoadLibraryA("xmllite.dll");
    const auto create = module == nullptr ? nullptr
                                          : reinterpret_cast<CreateXmlReaderFn>(reinterpret_cast<void (*)()>(
                                                GetProcAddress(module, "CreateXmlReader")));
    if (create == nullptr)
        return E_NOTIMPL;
    return create(__uuidof(IXmlReader), reinterpret_cast<void**>(reader), nullptr);
}

PlotContents ReadPlot(const std::string& path)
{
    PlotContents contents;
    IStream* stream = nullptr;
    IXmlReader* reader = nullptr;
    if (FAILED(SHCreateStreamOnFileA(path.c_str(), STGM_READ, &stream))) {
        contents.error = "cannot open " + path;
        return contents;
    }
    if (FAILED(CreateReader(&reader)) ||
        FAILED(reader->SetProperty(XmlReaderProperty_DtdProcessing, DtdProcessing_Prohibit)) ||
        FAILED(reader->SetInput(stream))) {
        contents.error = "XmlLite could not be set up";
    } else {
        std::string series;
        std::string element;
        XmlNodeType node;
        HRESULT hr;
        while ((hr = reader->Read(&node)) == S_OK) {
            const wchar_t* name = nullptr;
            if (node == XmlNodeType_Element) {
                reader->GetLocalName(&name, nullptr);
                element = Narrow(name);
                if (element == "g" && Attribute(reader, L"id").rfind("series-", 0) == 0) {
                    series = Attribute(reader, L"id");
                    contents.pointsPerSeries[series] += 0;
                } else if (element == "polyline" && !series.empty()) {
                    contents.pointsPerSeries[series] += CountPoints(Attribute(reader, L"points"));
                }
            } else if (node == XmlNodeType_EndElement) {
                reader->GetLocalName(&name, nullptr);
                if (Narrow(name) == "g")
                    series.clear();
            } else if (node == XmlNodeType_Text) {
                const wchar_t* value = nullptr;
                reader->GetValue(&value, nullptr);
                contents.texts.push_back(Narrow(value));
            }
        }
        contents.wellFormed = hr == S_FALSE; // the end of the document, not an error
        if (!contents.wellFormed) {
            std::ostringstream error;
            error << "XmlLite error 0x" << std::hex << static_cast<unsigned long>(hr);
            contents.error = error.str();
        }
    }
    if (reader != nullptr)
        reader->Release();
    stream->Release();
    return contents;
}

TEST(SvgPlot, ThreeSeriesWithOnePointPerSample)
{
    TempFile plot(".svg");
    const RunResult run = RunGsensor({"watch", "--count", "25", "--interval", "0", "--init", "--plot", plot.Path()});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const PlotContents contents = ReadPlot(plot.Path());
    ASSERT_TRUE(contents.wellFormed) << contents.error;
    EXPECT_EQ(contents.pointsPerSeries,
              (std::map<std::string, size_t>{{"series-x", 25}, {"series-y", 25}, {"series-z", 25}}));
    // Units on both axes, and a legend naming the three series.
    EXPECT_THAT(contents.texts, ::testing::Contains("time since start (ms)"));
    EXPECT_THAT(contents.texts, ::testing::Contains("acceleration (counts)"));
    for (const char* axis : {"X", "Y", "Z"})
        EXPECT_THAT(contents.texts, ::testing::Contains(axis));
}

TEST(SvgPlot, InGAndWithAFailedAxis)
{
    TempFile plot(".svg");
    const RunResult run = RunGsensor(
        {"watch", "--count", "7", "--interval", "0", "--units", "g", "--per-axis", "--plot", plot.Path()},
        "axes=10,20,30;nack_register=0x36");
    EXPECT_EQ(run.exitCode, 1u);
    const PlotContents contents = ReadPlot(plot.Path());
    ASSERT_TRUE(contents.wellFormed) << contents.error;
    EXPECT_EQ(contents.pointsPerSeries,
              (std::map<std::string, size_t>{{"series-x", 7}, {"series-y", 7}, {"series-z", 0}}));
    EXPECT_THAT(contents.texts, ::testing::Contains("acceleration (g)"));
}

TEST(SvgPlot, CaptureDrawsEverySampleItTook)
{
    TempFile plot(".svg");
    const RunResult run = RunGsensor({"capture", "--rate", "100", "--count", "40", "--plot", plot.Path()});
    ASSERT_EQ(run.exitCode, 0u) << run.err;
    const PlotContents contents = ReadPlot(plot.Path());
    ASSERT_TRUE(contents.wellFormed) << contents.error;
    EXPECT_EQ(contents.pointsPerSeries,
              (std::map<std::string, size_t>{{"series-x", 40}, {"series-y", 40}, {"series-z", 40}}));
}

} // namespace
} // namespace halvik::cli

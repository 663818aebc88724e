#pragma once

// The number styles of an OpenDocument spreadsheet (number:number-style and its kin, linked from
// cell styles by style:data-style-name), turned into the Excel format codes the classic host
// gives them when it opens the file.

#include <QString>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace cellgrain::host {

// Why a cell keeps the text its file stores instead of its number style's rendering.
enum class OdsFallback : std::uint8_t {
    None,
    NoNumberStyle,       // a date, time or percentage whose cell style names no number style
    MissingStyle,        // a number style named but not defined
    UnsupportedElement,  // a part no Excel code expresses (week of year, quarter, era, ...)
    Conditions,          // style:map conditions beyond what Excel's sections express
    Currency,            // a currency symbol left to a locale that isn't known
    TooLong,             // a code longer than Excel's 255 characters
    StyleChain,          // cell style inheritance deeper than the cap, or circular
};
constexpr int kOdsFallbackKinds = 8;

// Collects the styles from the XML events of styles.xml (office:styles) and content.xml
// (office:automatic-styles) and resolves cell styles to format codes. Elements outside those two
// containers are ignored, so a reader may hand it every element outside the tables.
class OdsNumberStyles {
public:
    // Where the events come from: styles.xml holds the common styles (its automatic styles
    // serve page layouts only), content.xml the automatic styles cells refer to.
    enum class Part { Styles, Content };

    OdsNumberStyles();
    ~OdsNumberStyles();
    OdsNumberStyles(const OdsNumberStyles&) = delete;
    OdsNumberStyles& operator=(const OdsNumberStyles&) = delete;

    void startElement(Part part, std::string_view name, const char** attrs);
    void endElement(std::string_view name);
    void characters(std::string_view text);
    // Whether the element that starts next may be one whose attributes the styles read: inside
    // office:styles or office:automatic-styles. Outside them only element names count.
    bool collecting() const { return collecting_; }

    // A cell style by name (automatic styles first, as cells refer to them), or -1.
    int cellStyle(std::string_view name) const;

    // What a cell of cell style `handle` (-1: no style, the default cell style applies) shows
    // through: `format` indexes `formatCodes`, where new codes are added once; -1 with None
    // when no number style applies (General), -1 with a reason when the style can't be
    // converted. Resolved once per cell style.
    struct Resolved {
        std::int32_t format = -1;
        OdsFallback fallback = OdsFallback::None;
    };
    Resolved resolve(int handle, std::vector<QString>& formatCodes);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    bool collecting_ = false;  // inside a container, kept as elements start and end
};

}  // namespace cellgrain::host

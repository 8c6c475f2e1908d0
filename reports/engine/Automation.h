// The spreadsheet automation layer the reports drive: an in-process automation server with the
// objects Application, Workbooks, Workbook, Sheets, Worksheet, Range and Font, each reached
// through a handle that holds one reference to it.
//
// Handle rules (as with a dispatch driver): a handle is empty or holds one object; AttachDispatch
// releases what it held and takes the new reference; ReleaseDispatch leaves it empty; a call on an
// empty handle does nothing and returns an empty handle. An error of the server (a missing
// template, an overlapping merge, a bad cell name ...) is thrown as AutomationError.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace pelmar41 {
// The workbook the handles build (reports/engine/WorkbookModel.h).
class WorkbookModel;
struct PageFields;
struct CellBlock;
struct StreamedRows;
} // namespace pelmar41

namespace pelmar41::xl {

class AutomationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The values the reports pass.
inline constexpr int xlLeft = -4131;
inline constexpr int xlCenter = -4108;
inline constexpr int xlRight = -4152;
inline constexpr int xlGeneral = 1;
inline constexpr int xlTop = -4160;
inline constexpr int xlBottom = -4107;
inline constexpr int xlContinuous = 1;
inline constexpr int xlHairline = 1;
inline constexpr int xlThin = 2;
inline constexpr int xlMedium = -4138;
inline constexpr int xlThick = 4;
inline constexpr int xlColorIndexAutomatic = -4105;
inline constexpr int xlUnderlineStyleNone = -4142;
inline constexpr int xlUnderlineStyleSingle = 2;
inline constexpr int xlUnderlineStyleDouble = -4119;
inline constexpr int xlUnderlineStyleSingleAccounting = 4;
inline constexpr int xlUnderlineStyleDoubleAccounting = 5;

// An argument left out of a call.
struct Omitted {};
inline constexpr Omitted kOmitted{};

// Where the engine may keep its files; it starts only when that folder is writable.
struct EngineOptions {
    std::string workFolder; // empty: the system's temporary folder
};

namespace detail {
struct ApplicationObject;
struct WorkbookObject;
struct WorksheetObject;
struct RangeObject;
} // namespace detail

template <class Object> class DispatchDriver {
public:
    DispatchDriver() = default;
    explicit DispatchDriver(std::shared_ptr<Object> object) : m_object(std::move(object)) {}

    // Releases what the handle held and takes the other's reference.
    void AttachDispatch(DispatchDriver other) { m_object = std::move(other.m_object); }
    void ReleaseDispatch() { m_object.reset(); }
    bool IsEmpty() const { return m_object == nullptr; }

protected:
    Object* Get() const { return m_object.get(); }
    const std::shared_ptr<Object>& Shared() const { return m_object; }

private:
    std::shared_ptr<Object> m_object;
};

class Workbooks;
class Workbook;
class Sheets;
class Worksheet;
class Range;
class Font;

class Application : public DispatchDriver<detail::ApplicationObject> {
public:
    using DispatchDriver::DispatchDriver;
    // Starts the server for the programmatic identifier "Excel.Application"; false for any other
    // identifier or when the work folder is not writable. On success the handle owns it.
    bool CreateDispatch(const std::string& progId, const EngineOptions& options = {});
    void SetVisible(bool visible);         // Visible = TRUE
    bool GetVisible() const;               // false on an empty handle
    Workbooks GetWorkbooks() const;        // Workbooks
    const std::string& WorkFolder() const; // where the server may write its files
};

class Workbooks : public DispatchDriver<detail::ApplicationObject> {
public:
    using DispatchDriver::DispatchDriver;
    // Add(Template): a new workbook from the template file (XML Spreadsheet 2003).
    Workbook Add(const std::string& templatePath) const;
    int GetCount() const;
};

class Workbook : public DispatchDriver<detail::WorkbookObject> {
public:
    using DispatchDriver::DispatchDriver;
    Sheets GetSheets() const; // Sheets
    // The values of the page footer's fields (not a call of the reports' table: the frame stamps
    // the finished workbook with what it covers).
    void SetPageFields(const PageFields& fields) const;
    // The workbook as built so far, to export or show; nullptr on an empty handle.
    std::shared_ptr<const WorkbookModel> Model() const;
};

class Sheets : public DispatchDriver<detail::WorkbookObject> {
public:
    using DispatchDriver::DispatchDriver;
    // Add(Before, After, Count, Type): Count new sheets before the first (active) sheet.
    Worksheet Add(Omitted before, Omitted after, std::optional<int> count, Omitted type) const;
    Worksheet GetItem(int index) const; // Item(Index), from 1
    int GetCount() const;
};

class Worksheet : public DispatchDriver<detail::WorksheetObject> {
public:
    using DispatchDriver::DispatchDriver;
    void SetName(const std::string& name) const;
    std::string GetName() const;
    Range GetCells() const;                                                   // every cell
    Range GetRange(const std::string& cell1, const std::string& cell2) const; // "A1" names
    Range GetUsedRange() const; // A1 alone on an empty sheet
    // Rows the export makes as it writes them (not a call of the reports' table: a long list is
    // handed over this way instead of cell by cell); see StreamedRows.
    void SetStreamedRows(StreamedRows rows) const;
};

class Range : public DispatchDriver<detail::RangeObject> {
public:
    using DispatchDriver::DispatchDriver;
    // Item(RowIndex, ColumnIndex) = text; counted from the range's top-left cell, from 1.
    void SetItem(int rowIndex, int columnIndex, const std::string& text) const;
    // Range(Cell1, Cell2) counted from this range's top-left cell ("A1" is that cell).
    Range GetRange(const std::string& cell1, const std::string& cell2) const;
    void Merge(int across) const; // 0: the whole block; else each row of it
    Font GetFont() const;
    void SetHorizontalAlignment(int alignment) const;
    void SetVerticalAlignment(int alignment) const;
    void SetWrapText(int wrap) const;
    // A thin box around the range (line style continuous, weight, automatic colour; colour
    // omitted).
    void BorderAround(int lineStyle, int weight, int colorIndex, Omitted color) const;
    // The block the range covers; nothing on an empty handle.
    std::optional<CellBlock> GetBlock() const;
};

class Font : public DispatchDriver<detail::RangeObject> {
public:
    using DispatchDriver::DispatchDriver;
    void SetName(const std::string& name) const;
    void SetSize(int points) const;
    void SetBold(int bold) const;
    void SetUnderline(int style) const;
};

} // namespace pelmar41::xl

namespace pelmar41 {

// The six handles of one report, in this order.
struct ReportAutomationSet {
    xl::Application app;
    xl::Workbooks workbooks;
    xl::Workbook workbook;
    xl::Sheets sheets;
    xl::Worksheet sheet;
    xl::Range range;
};

} // namespace pelmar41

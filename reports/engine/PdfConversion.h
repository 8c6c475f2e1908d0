// Finished workbooks as PDF: LibreOffice converts them in headless mode, with a private profile of
// its own, so that it neither disturbs nor waits for a LibreOffice the user has open.
#pragma once

#include <atomic>
#include <string>
#include <string_view>
#include <vector>

namespace pelmar41 {

// What to say when there is no LibreOffice to convert with.
inline constexpr std::string_view kPdfNeedsLibreOffice =
    "making a PDF needs LibreOffice Calc: install it (on Debian: sudo apt-get install "
    "libreoffice-calc) and try again";

struct PdfJob {
    std::string workbookPath; // an .xlsx file; its name (less the extension) is unique in the run
    std::string pdfPath;      // where the PDF goes
};

struct PdfResult {
    std::string error;      // empty when every PDF was written; else what went wrong
    bool cancelled = false; // ended on request: no PDF was written
    bool ok() const { return error.empty(); }
};

// What a conversion says when it is cancelled.
inline constexpr std::string_view kPdfConversionCancelled =
    "the conversion to PDF was cancelled: LibreOffice was ended";

// Converts every workbook in one LibreOffice run. Each PDF is made in workFolder (which also holds
// LibreOffice's profile while it runs), then copied beside its target and renamed over it when
// whole, so an existing file is replaced only by a complete PDF; a target whose conversion failed
// is left as it was, and a symbolic link at a target is replaced, never followed. LibreOffice is
// "soffice" (or "libreoffice") on the PATH. `cancel`, when given, is watched while LibreOffice runs
// (it is set from another thread): once it is set, LibreOffice and every process it started are
// killed at once, the files of the run are removed, no target is touched and the result is
// cancelled.
PdfResult ConvertWorkbooksToPdf(const std::vector<PdfJob>& jobs, const std::string& workFolder,
                                const std::atomic<bool>* cancel = nullptr);

} // namespace pelmar41

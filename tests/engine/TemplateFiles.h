// Template workbooks for the tests: written into a temporary folder.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>

namespace pelmar41::test {

// An XML Spreadsheet 2003 workbook with one worksheet and the given Table and options XML.
inline std::string TemplateXml(const std::string& tableXml, const std::string& optionsXml,
                               const std::string& sheetName = "Sheet1") {
    return R"(<?xml version="1.0"?>
<?mso-application progid="Excel.Sheet"?>
<Workbook xmlns="urn:schemas-microsoft-com:office:spreadsheet"
 xmlns:x="urn:schemas-microsoft-com:office:excel"
 xmlns:ss="urn:schemas-microsoft-com:office:spreadsheet">
 <Worksheet ss:Name=")" +
           sheetName + R"(">
  )" + tableXml +
           R"(
  <WorksheetOptions xmlns="urn:schemas-microsoft-com:office:excel">)" +
           optionsXml + R"(</WorksheetOptions>
 </Worksheet>
</Workbook>
)";
}

// A folder that plays the program's folder: templates are written into it.
class ProgramFolder {
public:
    bool Write(const std::string& fileName, const std::string& content) const {
        QFile file(QDir(m_dir.path()).filePath(QString::fromStdString(fileName)));
        return file.open(QIODevice::WriteOnly) &&
               file.write(content.data(), static_cast<qint64>(content.size())) ==
                   static_cast<qint64>(content.size());
    }
    std::string Path() const { return m_dir.path().toStdString(); }
    std::string PathOf(const std::string& fileName) const {
        return QDir(m_dir.path()).filePath(QString::fromStdString(fileName)).toStdString();
    }

private:
    QTemporaryDir m_dir;
};

// Fitted to two pages wide and three tall: two values a page set-up cannot mix up or lose.
inline const std::string kPlainTemplate =
    TemplateXml(R"(<Table><Column ss:Width="60"/><Column ss:Width="90"/></Table>)",
                R"(<PageSetup><Layout x:Orientation="Landscape"/></PageSetup><FitToPage/>
                   <Print><FitWidth>2</FitWidth><FitHeight>3</FitHeight><PaperSizeIndex>9</PaperSizeIndex></Print>)");

} // namespace pelmar41::test

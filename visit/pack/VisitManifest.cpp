/*
 * Hashes the pack's files with SHA-256 and writes them, with the serial number, period, visit time
 * and program version, to folder/manifest.json as indented JSON, and reads the PDF's document list
 * back from such a manifest. WriteVisitManifest hashes every file before writing anything, so an
 * unreadable file leaves no manifest; it returns the exact bytes written and their own hash, which
 * the pack then signs and records. Optional keys go in only when their facts are present, and
 * ReadPackDocuments drops the whole list when any entry is malformed.
 */
#include "visit/pack/VisitManifest.h"

#include "platform/SafeWrite.h"
#include "upload/protocol/DateText.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace pelmar41 {

std::string FileSha256(const std::filesystem::path& file) {
    // decodeName turns the native path into a QString, so names outside ASCII still open.
    QFile in(QFile::decodeName(file.c_str()));
    if (!in.open(QIODevice::ReadOnly)) {
        return {};
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Reading from the device hashes the file in pieces to its end; a failed read gives "" like a
    // file that would not open.
    if (!hash.addData(&in)) {
        return {};
    }
    return hash.result().toHex().toStdString();
}

ManifestResult WriteVisitManifest(const std::filesystem::path& folder,
                                  const std::vector<std::filesystem::path>& files,
                                  const ManifestFacts& facts) {
    QJsonArray listed;
    for (const std::filesystem::path& file : files) {
        const std::string sha256 = FileSha256(file);
        // A file that cannot be read back stops the manifest before it is written, so no manifest
        // lists a file without its hash.
        if (sha256.empty()) {
            return {{}, {}, "cannot read \"" + file.filename().native() + "\" back"};
        }
        // Only the file name is kept; every file the pack lists lies in the pack folder beside the
        // manifest.
        listed.append(QJsonObject{{"name", QFile::decodeName(file.filename().c_str())},
                                  {"sha256", QString::fromStdString(sha256)}});
    }
    QJsonObject manifest{
        {"serial_no", QString::fromStdString(facts.serialNo)},
        {"period",
         QJsonObject{{"first_month", QString::fromStdString(MonthText(facts.period.first))},
                     {"last_month", QString::fromStdString(MonthText(facts.period.last))}}},
        {"visit_time", QString::fromStdString(facts.visitTime)},
        {"program_version", QString::fromStdString(facts.programVersion)},
        {"files", listed},
    };
    // The pdf_documents key is left out entirely without documents, which ReadPackDocuments reads
    // as a pack with no PDF.
    if (!facts.documents.empty()) {
        QJsonArray documents;
        for (const PackDocument& document : facts.documents) {
            documents.append(QJsonObject{{"title", QString::fromStdString(document.title)},
                                         {"first_page", document.firstPage},
                                         {"pages", document.pageCount}});
        }
        manifest.insert(QStringLiteral("pdf_documents"), documents);
    }
    if (!facts.uploadArchive.empty()) {
        manifest.insert("upload_archive", QString::fromStdString(facts.uploadArchive));
    }
    if (!facts.keyFingerprint.empty()) {
        manifest.insert("signing_key", QString::fromStdString(facts.keyFingerprint));
    }
    // The same bytes are written, returned and hashed, so hashing the file on disk gives the
    // returned sha256.
    const QByteArray bytes = QJsonDocument(manifest).toJson(QJsonDocument::Indented);
    const std::string_view view(bytes.constData(), static_cast<std::size_t>(bytes.size()));
    if (const ReplaceResult written = ReplaceFileWithBytes(folder / "manifest.json", view);
        !written.ok()) {
        return {{}, {}, "cannot write \"manifest.json\": " + written.error};
    }
    return {std::string(view),
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex().toStdString(),
            {}};
}

std::vector<PackDocument> ReadPackDocuments(const std::filesystem::path& folder) {
    // A manifest is a few kilobytes; anything much larger is not one of ours.
    constexpr qint64 kMostBytes = 1 << 20;
    QFile in(QFile::decodeName((folder / "manifest.json").c_str()));
    // A manifest that is absent, unreadable or too large gives an empty list.
    if (!in.open(QIODevice::ReadOnly) || in.size() > kMostBytes) {
        return {};
    }
    const QJsonArray listed =
        QJsonDocument::fromJson(in.read(kMostBytes)).object().value("pdf_documents").toArray();
    std::vector<PackDocument> documents;
    for (const QJsonValue& value : listed) {
        const QJsonObject entry = value.toObject();
        PackDocument document{entry.value("title").toString().toStdString(),
                              entry.value("first_page").toInt(), entry.value("pages").toInt()};
        // toInt gives 0 for a missing or non-numeric value, so such an entry fails here, and one
        // bad entry empties the whole list.
        if (document.title.empty() || document.firstPage < 1 || document.pageCount < 1) {
            return {};
        }
        documents.push_back(std::move(document));
    }
    return documents;
}

} // namespace pelmar41

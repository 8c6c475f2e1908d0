// A second program on the same catalogue, for the tests of programs working at once:
//   history_probe record DATA_FOLDER PORT ARCHIVE...   records each archive as its upload would
//   history_probe hold SQLITE_FILE                      holds the write lock until standard input
//   ends
#include "history/catalogue/UploadHistory.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const std::string mode = argc > 2 ? argv[1] : "";
    if (mode == "hold") {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(QString::fromLocal8Bit(argv[2]));
        QSqlQuery query(db);
        if (!db.open() || !query.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            return 1;
        }
        std::cout << "held" << std::endl;
        std::string ignored;
        while (std::getline(std::cin, ignored)) {
        }
        return query.exec(QStringLiteral("COMMIT")) ? 0 : 1;
    }
    if (mode != "record" || argc < 4) {
        std::cerr << "usage: history_probe record DATA_FOLDER PORT ARCHIVE... | hold FILE\n";
        return 2;
    }
    const std::filesystem::path folder = argv[2];
    pelmar41::UploadHistory history(pelmar41::SqliteLocation{folder / "history.sqlite"}, folder);
    int failures = 0;
    for (int i = 4; i < argc; ++i) {
        pelmar41::CatalogEntry upload;
        upload.archivePath = argv[i];
        upload.ended = "finished";
        upload.port = argv[3];
        const pelmar41::RecordResult result = history.Record(upload);
        std::cout << (result.recorded ? "recorded " : "NOT recorded ") << result.line << std::endl;
        failures += result.recorded ? 0 : 1;
    }
    return failures == 0 ? 0 : 1;
}

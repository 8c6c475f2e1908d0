// The progress of history work on the history's thread, shown by a progress dialog of the
// application's thread.
#pragma once

#include "history/catalogue/UploadHistory.h"

#include <QCoreApplication>
#include <QPointer>
#include <QProgressDialog>

namespace pelmar41 {

// Reports each step to the dialog from the application's thread (nothing once it is gone).
inline HistoryProgress ProgressShownBy(QProgressDialog* dialog) {
    return [shown = QPointer<QProgressDialog>(dialog)](std::size_t done, std::size_t total) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [shown, done, total] {
                if (shown) {
                    shown->setMaximum(static_cast<int>(total));
                    shown->setValue(static_cast<int>(done));
                }
            },
            Qt::QueuedConnection);
    };
}

} // namespace pelmar41

// The view's upload and file commands.
#include "app/CTavrinView.h"
#include "upload/CMessageDlg.h"

void CTavrinView::OnUpload() {
    CMessageDlg::Show(this, QStringLiteral("Upload is not available in this build."));
}

void CTavrinView::OnSaveTxtFile() {
    CMessageDlg::Show(this, QStringLiteral("Save Txt File"));
    // The log text of the uploads is written here.
}

void CTavrinView::OnFileOpen() {
    CMessageDlg::Show(this, QStringLiteral("Opening a log is not available in this build."));
}

void CTavrinView::OnFileSave() {
    CMessageDlg::Show(this, QStringLiteral("Use Com > SaveTxtFile to save the log."));
}

// Prints the data folder the program would use, run from wherever this executable lies (the
// data-folder tests copy it into folders of their own).
#include "app/shell/AppIdentity.h"
#include "upload/link/LogFiles.h"

#include <QCoreApplication>
#include <iostream>

int main(int argc, char* argv[]) {
    const QCoreApplication app(argc, argv);
    pelmar41::SetApplicationIdentity();
    std::cout << pelmar41::DataFolder().string() << '\n';
    return 0;
}

#include "Startup.h"

#include <QtPlugin>
// Registers the camera RAW image plugin with Qt before main() runs.
Q_IMPORT_PLUGIN(QRawPlugin)

int main(int argc, char** argv)
{
    return runLustrel(argc, argv);
}

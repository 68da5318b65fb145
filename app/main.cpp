#include "Startup.h"

#ifdef LUSTREL_HAVE_RAW_PLUGIN
#include <QtPlugin>
// Registers the camera RAW image plugin with Qt before main() runs.
Q_IMPORT_PLUGIN(QRawPlugin)
#endif

int main(int argc, char** argv)
{
    return runLustrel(argc, argv);
}

// Entry point for tests that need a QApplication (widgets, pixmaps, fonts).
#include <QApplication>
#include <gtest/gtest.h>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define LUSTREL_HAVE_LSAN_INTERFACE 1
#endif
#endif

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
#if defined(LUSTREL_HAVE_LSAN_INTERFACE) && defined(__SANITIZE_ADDRESS__)
    // The platform plugin keeps its screen and cursor records until the process
    // ends; they are made here and nowhere else, so leak tracking skips just this.
    __lsan_disable();
#endif
    QApplication app(argc, argv);
#if defined(LUSTREL_HAVE_LSAN_INTERFACE) && defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

#pragma once
// The application object of a test program, started with leak tracking
// paused: the platform plugin keeps its screen and cursor records until the
// process ends, and they are made here and nowhere else, so the leak checker
// of the sanitizer builds skips just this.
#include <QApplication>

#include <memory>

#if defined(__has_include)
#if __has_include(<sanitizer/lsan_interface.h>)
#include <sanitizer/lsan_interface.h>
#define LUSTREL_HAVE_LSAN_INTERFACE 1
#endif
#endif

// argc must outlive the application (Qt keeps a reference to it).
inline std::unique_ptr<QApplication> startApplication(int& argc, char** argv)
{
#if defined(LUSTREL_HAVE_LSAN_INTERFACE) && defined(__SANITIZE_ADDRESS__)
    __lsan_disable();
#endif
    std::unique_ptr<QApplication> app(new QApplication(argc, argv));
#if defined(LUSTREL_HAVE_LSAN_INTERFACE) && defined(__SANITIZE_ADDRESS__)
    __lsan_enable();
#endif
    return app;
}

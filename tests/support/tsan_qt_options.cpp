// ThreadSanitizer settings of the test programs that run Qt's threads. Qt is
// not built with ThreadSanitizer: its own locks and queues are invisible, so
// what its code allocates, frees and copies on one thread and another (its
// thread pool's queue, its wait conditions) would be reported as races of Qt
// with itself. Accesses made inside uninstrumented libraries are therefore
// not recorded; every access of the program's own code still is, and the
// hand-overs through Qt's queues are marked in the code (IQThreadHandOver.h).
extern "C" const char* __tsan_default_options()
{
    return "ignore_noninstrumented_modules=1";
}

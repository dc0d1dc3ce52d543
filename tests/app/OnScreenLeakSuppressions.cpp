// Third-party allocations that live for the whole run: the legacy provider's child
// library context, and what the xcb platform plugin connects at start-up and never
// releases. The full unwinder lets the suppressions see through frame-pointer-less code.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:OSSL_LIB_CTX_new_child\nleak:QXcbIntegration::QXcbIntegration\n";
}

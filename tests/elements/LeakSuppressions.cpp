// The legacy provider keeps a child library context that OpenSSL never releases
// while the provider stays loaded, which it does for the whole run. libcrypto has
// no frame pointers, so the full unwinder is needed for the suppression to see it.
extern "C" const char *__asan_default_options()
{
    return "fast_unwind_on_malloc=0";
}

extern "C" const char *__lsan_default_suppressions()
{
    return "leak:OSSL_LIB_CTX_new_child\n";
}

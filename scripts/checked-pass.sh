# The checked (AddressSanitizer + UndefinedBehaviorSanitizer) build and its CTest pass, sourced by
# scripts/test and scripts/test-under-load so that both build and run the same way.
# LeakSanitizer is on: leaks inside system libraries we do not own are listed in scripts/lsan.supp.

checked_build() {
  # -O0 (Debug) makes the whole checked pass cheapest: its compile costs about two thirds of -O1's and
  # the tests run barely slower.
  scripts/build build-asan -DCMAKE_BUILD_TYPE=Debug -DSANITIZE=address,undefined -DBUILD_BENCHMARKS=ON
}

# checked_ctest [ctest arguments...]: every test of the checked build but those that need the plain
# allocator.
# intercept_tls_get_addr=0: the sanitizer's record of a library's dynamic TLS can hold stale ranges once
# the GL driver's threads are gone, and the leak check at exit then crashes reading them. The suppressions
# path is quoted: the sanitizers split their options at blanks and colons, which a checkout path may hold.
checked_ctest() {
  ASAN_OPTIONS=detect_leaks=1:intercept_tls_get_addr=0 LSAN_OPTIONS="suppressions='$PWD/scripts/lsan.supp':print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-asan --output-on-failure -j "$(nproc)" --timeout 300 -LE no_sanitizer "$@"
}

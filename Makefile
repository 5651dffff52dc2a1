# Developer shortcuts over CMake. ./run.sh and ./test.sh stay the way in;
# these add the fuzzers, the sanitizer suite and the benchmarks, each in a
# build folder of its own.
#   make test            the whole suite (./test.sh)
#   make test-sanitize   the whole suite under ASan + UBSan, in build-sanitize
#   make fuzz            every libFuzzer target for FUZZ_SECONDS each (clang, build-fuzz)
#   make bench           codec benchmarks, the pictures' quality beside ImageMagick's
#                        and the maker's (contact sheets and scores in bench/sheets),
#                        whole-process figures and the start-up's instruction
#                        profile (build-bench)
#   make bench-build     builds the benchmarks and runs bench_codec briefly, so that
#                        they keep building and running (CI)
#   make package-test    builds the Debian package (in build-package, for /usr), runs
#                        lintian on it and tries it in a fresh Debian 12 root (CI;
#                        skipped where none can be made)

FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
FUZZ_TARGETS ?= ti92reader packedbits bitmap inspect ti8xfile evofile ti85file im8cimage
BENCH_RUNS ?= 11
BENCH_BATCH_RUNS ?= 9
JOBS ?= $(shell nproc)
CLANGXX ?= clang++
# CORVANE_WERROR=ON (as .ci/run sets it) makes every warning an error.
WERROR := $(if $(CORVANE_WERROR),-DCORVANE_WERROR=$(CORVANE_WERROR))

SHELL := /bin/bash
# The programs report an allocation that fails; under ASan it returns null
# as it would without it, instead of ending the process.
export ASAN_OPTIONS ?= detect_leaks=1:detect_stack_use_after_return=1:allocator_may_return_null=1
export UBSAN_OPTIONS ?= print_stacktrace=1:halt_on_error=1
export LSAN_OPTIONS ?= suppressions=$(CURDIR)/fuzz/lsan-qt.supp

.PHONY: test test-sanitize fuzz fuzz-build bench bench-build package-test

test:
	./test.sh

test-sanitize:
	scripts/install-deps.sh test
	cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_SANITIZE=ON $(WERROR) >/dev/null
	cmake --build build-sanitize -j$(JOBS)
	ctest --test-dir build-sanitize --output-on-failure --no-tests=error -j$(JOBS)

fuzz-build:
	scripts/install-deps.sh fuzz
	cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=$(CLANGXX) -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	    -DCORVANE_BUILD_FUZZ=ON -DCORVANE_SANITIZE=ON -DBUILD_TESTING=OFF $(WERROR) >/dev/null
	cmake --build build-fuzz -j$(JOBS) $(addprefix --target fuzz_,$(FUZZ_TARGETS))

fuzz: fuzz-build
	@for target in $(FUZZ_TARGETS); do \
	    log=build-fuzz/fuzz/$$target.log; \
	    echo "== fuzz_$$target for $(FUZZ_SECONDS) s, log in $$log"; \
	    if ! fuzz/run.sh $$target $(FUZZ_SECONDS) $(FUZZ_WORKERS) >$$log 2>&1; then \
	        tail -40 $$log; \
	        echo "fuzz_$$target failed: the input is in build-fuzz/fuzz/artifacts/$$target/"; \
	        exit 1; \
	    fi; \
	    grep -E '^#[0-9]+' $$log | tail -1; \
	done

bench-build:
	scripts/install-deps.sh bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DCORVANE_BUILD_BENCH=ON -DBUILD_TESTING=OFF $(WERROR) >/dev/null
	cmake --build build-bench -j$(JOBS)
	QT_QPA_PLATFORM=offscreen build-bench/bench_codec --benchmark_min_time=0.001

bench: bench-build
	scripts/install-deps.sh pictures
	QT_QPA_PLATFORM=offscreen build-bench/bench_codec
	build-bench/bench_quality --sheets bench/sheets
	python3 bench/wholeprocess.py build-bench --runs $(BENCH_RUNS) --batch-runs $(BENCH_BATCH_RUNS)
	python3 bench/startprofile.py build-bench

package-test:
	scripts/install-deps.sh package
	cmake -S . -B build-package -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF $(WERROR) >/dev/null
	cmake --build build-package -j$(JOBS)
	tests/desktop/deb-in-fresh-root.sh build-package; status=$$?; [ $$status -eq 0 ] || [ $$status -eq 77 ]

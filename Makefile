# Two commands matter: `make demo` and `make test`.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
GEN := -G Ninja
BUILD := build/release
ASAN := build/asan

PREFIX ?= /usr/local

.PHONY: all packages build install test test-release test-asan demo bench fuzz tsan clean format format-check

all: build

packages:
	./tools/ensure_packages.sh

build: packages
	cmake -S . -B $(BUILD) $(GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo
	cmake --build $(BUILD) -j $(JOBS)

# Both programs and their manual pages under PREFIX (DESTDIR is honoured).
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

test: test-release test-asan

test-release: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: packages
	cmake -S . -B $(ASAN) $(GEN) -DCMAKE_BUILD_TYPE=Debug -DRAVEX_SANITIZE=ON -DRAVEX_BENCH=OFF
	cmake --build $(ASAN) -j $(JOBS)
	cd $(ASAN) && ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure -j $(JOBS)

tsan: packages
	cmake -S . -B build/tsan $(GEN) -DCMAKE_BUILD_TYPE=Debug -DRAVEX_TSAN=ON -DRAVEX_BENCH=OFF
	cmake --build build/tsan -j $(JOBS)
	cd build/tsan && ctest --output-on-failure -j $(JOBS)

demo: packages
	cmake -S . -B build/demo $(GEN) -DCMAKE_BUILD_TYPE=Release -DRAVEX_TESTS=OFF -DRAVEX_BENCH=OFF
	cmake --build build/demo -j $(JOBS) --target ravexcm $(if $(wildcard tools/checker/*.cpp),ravexchk,) $(if $(wildcard tools/demo_disk/*.cpp),ravexdemo,)
	./tools/demo.sh build/demo

bench: packages
	cmake -S . -B build/bench $(GEN) -DCMAKE_BUILD_TYPE=Release -DRAVEX_TESTS=OFF -DRAVEX_BENCH=ON
	cmake --build build/bench -j $(JOBS)
	for b in build/bench/bench_*; do $$b; done

fuzz: packages
	CC=clang CXX=clang++ cmake -S . -B build/fuzz $(GEN) -DCMAKE_BUILD_TYPE=Debug -DRAVEX_FUZZ=ON -DRAVEX_TESTS=OFF -DRAVEX_BENCH=OFF
	cmake --build build/fuzz -j $(JOBS)
	for f in build/fuzz/fuzz_*; do n=$$(basename $$f); mkdir -p build/fuzz/corpus/$$n tests/fuzz/corpus/$$n; \
	  $$f -max_total_time=$${FUZZ_SECONDS:-60} -artifact_prefix=build/fuzz/$$n- \
	    build/fuzz/corpus/$$n tests/fuzz/corpus/$$n || exit 1; done

format: packages
	./tools/format.sh --fix

# The layout .clang-format describes; CI runs it before the tests.
format-check: packages
	./tools/format.sh

clean:
	rm -rf build

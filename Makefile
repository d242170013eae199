# Front door: installs what is missing, then configures, builds, runs or tests.
BUILD ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 5
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local
WEB_BUILD ?= build-web
ARM64_BUILD ?= build-arm64
PORT ?= 8000
INSTALLED ?= $(BUILD)/installed.txt

# make's "Entering directory" lines say nothing a user needs.
MAKEFLAGS += --no-print-directory

.PHONY: all build run test test-sanitize fuzz fuzz-run deps-fuzz bench deps deps-test deps-web web serve arm64 readme install uninstall deb clean

all: build

deps:
	@scripts/install-deps build

deps-test:
	@scripts/install-deps test

deps-web:
	@scripts/install-deps web

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DFRACSHOW_WEB_BUILD=$(abspath $(WEB_BUILD))

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

# The program alone (and its display modules), not the tests and the
# benchmark: a first run on a small machine is quick.
run: deps $(BUILD)/CMakeCache.txt
	@cmake --build $(BUILD) -j $(JOBS) --target fracshow -- --no-print-directory
	./$(BUILD)/fracshow $(ARGS)

# The web tests compare the web build with this one: both are built first.
# The fuzz targets run for a few seconds each too, where clang is installed.
test: deps-test $(BUILD)/CMakeCache.txt $(WEB_BUILD)/CMakeCache.txt
	cmake --build $(WEB_BUILD) -j $(JOBS)
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)
	@if command -v clang++-14 >/dev/null; then $(MAKE) --no-print-directory fuzz-run; \
	else echo "make test: no clang++-14, the fuzz targets are not run (make fuzz installs it)"; fi

deps-fuzz:
	@scripts/install-deps fuzz

# The fuzz targets (fuzz/), built with clang's libFuzzer and the sanitizers,
# each run for $(FUZZ_SECONDS) seconds from its corpus.
$(FUZZ_BUILD)/CMakeCache.txt:
	CC=clang-14 CXX=clang++-14 cmake -S . -B $(FUZZ_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFRACSHOW_SANITIZE=ON \
	  -DFRACSHOW_FUZZ=ON -DBUILD_TESTING=OFF

fuzz: deps-fuzz
	$(MAKE) --no-print-directory fuzz-run

fuzz-run: $(FUZZ_BUILD)/CMakeCache.txt
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target fracshow_fuzz_all
	fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_SECONDS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFRACSHOW_SANITIZE=ON

test-sanitize: deps-test $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

$(WEB_BUILD)/CMakeCache.txt:
	emcmake cmake -S . -B $(WEB_BUILD) -DCMAKE_BUILD_TYPE=Release

# The page in $(WEB_BUILD)/ and the command-line core in $(WEB_BUILD)/node/.
web: deps-web $(WEB_BUILD)/CMakeCache.txt
	cmake --build $(WEB_BUILD) -j $(JOBS)

# Serves the page on localhost only: its own files, gzip-compressed, with
# its module preloaded.
serve: web
	python3 scripts/serve_page.py $(WEB_BUILD) $(PORT)

# The arm64 build, cross-compiled, then its golden runs under qemu against
# this build's.  Its install step adds arm64 to the machine's package
# architectures, so no other target calls it.
$(ARM64_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ARM64_BUILD) -DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake -DBUILD_TESTING=OFF

arm64: build
	@scripts/install-deps arm64
	$(MAKE) $(ARM64_BUILD)/CMakeCache.txt
	cmake --build $(ARM64_BUILD) -j $(JOBS)
	tests/arm64_golden.sh ./$(BUILD)/fracshow ./$(ARM64_BUILD)/fracshow

bench: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS) --target fracshow_bench
	./$(BUILD)/bench/fracshow_bench

# make install PREFIX=/usr DESTDIR=/tmp/root
# The files installed, and the folders made for them, are kept in
# $(INSTALLED); make uninstall removes them again.
install: build
	scripts/install-tracked $(BUILD) $(PREFIX) $(INSTALLED)

uninstall:
	scripts/install-tracked --remove $(INSTALLED)

# The Debian package, in $(BUILD); a lintian error or warning fails it.
deb: build
	@scripts/install-deps deb
	rm -f $(BUILD)/fracshow_*.deb
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error,warning $(BUILD)/fracshow_*.deb

# The options table of docs/OPTIONS.md, made anew from the option table (a test checks it is).
readme: build
	./$(BUILD)/fracshow_docs readme docs/OPTIONS.md > docs/OPTIONS.md.new
	mv docs/OPTIONS.md.new docs/OPTIONS.md

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(WEB_BUILD) $(ARM64_BUILD)

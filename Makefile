# Front door: installs what is missing, then configures, builds, runs or tests.
BUILD ?= build
ASAN_BUILD ?= build-asan
JOBS ?= $(shell nproc)
ARGS ?=
PREFIX ?= /usr/local

.PHONY: all build run test test-sanitize bench deps deps-test readme install deb clean

all: build

deps:
	@scripts/install-deps build

deps-test:
	@scripts/install-deps test

$(BUILD)/CMakeCache.txt:
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release

build: deps $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)

run: build
	./$(BUILD)/fracshow $(ARGS)

test: deps-test $(BUILD)/CMakeCache.txt
	cmake --build $(BUILD) -j $(JOBS)
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

$(ASAN_BUILD)/CMakeCache.txt:
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DFRACSHOW_SANITIZE=ON

test-sanitize: deps-test $(ASAN_BUILD)/CMakeCache.txt
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

bench: build
	./$(BUILD)/bench/fracshow_bench

# make install PREFIX=/usr DESTDIR=/tmp/root
install: build
	cmake --install $(BUILD) --prefix $(PREFIX)

# The Debian package, in $(BUILD); checked with lintian.
deb: build
	@scripts/install-deps deb
	rm -f $(BUILD)/fracshow_*.deb
	cd $(BUILD) && cpack -G DEB
	lintian --fail-on error $(BUILD)/fracshow_*.deb

# The README's options table, made anew from the option table (a test checks it is).
readme: build
	./$(BUILD)/fracshow_docs readme README.md > README.md.new
	mv README.md.new README.md

clean:
	rm -rf $(BUILD) $(ASAN_BUILD)

# Wendrel: `make run` starts the window, `make test` runs every test. Both install what is
# missing first.
JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Warnings are errors in CI.
WERROR := $(if $(CI),ON,OFF)
CMAKE_FLAGS := -DWENDREL_WERROR=$(WERROR)
# The release build is optimised without debug information (quicker to build); the sanitizer
# build keeps line tables for its reports at a light optimisation.
RELEASE_FLAGS := -DCMAKE_BUILD_TYPE=Release
ASAN_FLAGS := -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1"
# The fuzz targets: clang with libFuzzer and the sanitizers, the rules only; `make fuzz` runs each
# for FUZZ_SECONDS.
FUZZ_FLAGS := -DCMAKE_CXX_COMPILER=clang++ -DWENDREL_FUZZ=ON $(ASAN_FLAGS)
FUZZ_SECONDS ?= 60

.PHONY: all deps build build-asan build-fuzz test test-release test-asan test-fuzz fuzz run \
  install uninstall deb bench man clean format format-check screenshot report-screenshot \
  pictures

all: build

deps:
	@./tools/deps.sh

build: deps
	@cmake -S . -B build $(CMAKE_FLAGS) $(RELEASE_FLAGS) >/dev/null
	@cmake --build build -j $(JOBS)

build-asan: deps
	@cmake -S . -B build-asan $(CMAKE_FLAGS) $(ASAN_FLAGS) -DWENDREL_SANITIZE=ON >/dev/null
	@cmake --build build-asan -j $(JOBS)

build-fuzz: deps
	@cmake -S . -B build-fuzz $(CMAKE_FLAGS) $(FUZZ_FLAGS) >/dev/null
	@cmake --build build-fuzz -j $(JOBS)

test-release: build
	cd build && ctest --output-on-failure -j $(JOBS) --timeout 600

test-asan: build-asan
	cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
	  ctest --output-on-failure -j $(JOBS) --timeout 900

# Each fuzz target once over its seed corpus: a regression run of seconds, not the fuzzing.
test-fuzz: build-fuzz
	@./fuzz/run.sh build-fuzz regress

# Every fuzz target for FUZZ_SECONDS, all at once.
fuzz: build-fuzz
	@./fuzz/run.sh build-fuzz fuzz $(FUZZ_SECONDS)

# Both builds, the release build first; then the fuzz targets over their seed corpora.
test: build build-asan build-fuzz
	@$(MAKE) --no-print-directory test-release
	@$(MAKE) --no-print-directory test-asan
	@$(MAKE) --no-print-directory test-fuzz

run: build
	./build/wendrel

# Installs both programs, the icon, the desktop entry, the AppStream metainfo, the readme and
# the manual page under PREFIX (DESTDIR is honoured); `make uninstall` removes what the last install put there.
PREFIX ?= /usr/local
install: build
	cmake --install build --prefix $(PREFIX)
	@sed 's|^|$(DESTDIR)|' build/install_manifest.txt > build/installed_files.txt

uninstall:
	@./tools/uninstall.sh build/installed_files.txt

# The Debian package, build/wendrel_1.24_<arch>.deb: `sudo apt install ./build/wendrel_1.24_*.deb`.
deb: build
	@./tools/deps.sh deb
	cd build && cpack -G DEB

bench: build
	@for b in build/bench/bench_*; do echo "== $$b"; "$$b" || exit 1; done

# The manual page of wendrel-cli, build/wendrel-cli.1: every build writes it from the option rows.
man: build

# Pictures of the window on each of its pages after a small loopback search, and of the first
# wizard step, into docs/ (drawn on the offscreen platform: no display needed).
screenshot: build
	@mkdir -p docs
	cd build && QT_QPA_PLATFORM=offscreen WENDREL_SCREENSHOT_DIR=$(CURDIR)/docs ./ui_screenshot_test
	cd build && QT_QPA_PLATFORM=offscreen QT_SCALE_FACTOR=2 WENDREL_SCREENSHOT_DIR=$(CURDIR)/docs \
	  ./ui_screenshot_test the_new_dialogs

# The reports as headless Chromium shows them: the export into docs/report.png, the site-check
# report of a small loopback site into docs/site-check-report.png.
report-screenshot: build
	@./tools/deps.sh screenshot
	@./tools/report_screenshot.sh build docs/report.png docs/site-check-report.png

# Draws the bitmaps, the icon and the report's pictures again into resources/ (the test
# `pictures` checks that the kept files are what the generator draws).
pictures: build
	QT_QPA_PLATFORM=offscreen ./build/make_pictures resources

format:
	clang-format -i $$(git ls-files '*.cpp' '*.h')

# What the test named format checks (both builds run it): every source as .clang-format says.
format-check:
	@./tools/check_format.sh

clean:
	rm -rf build build-asan build-fuzz

# The two commands of the README, and a few more for developers.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test test-package bench fuzz install package clean

# Options for CMake, e.g. a sanitizer build of everything in a folder of its own:
#   make test BUILD=build-asan CMAKE_OPTIONS=-DPETARIO_SANITIZE=ON
CMAKE_OPTIONS ?=
# CI (which sets CI=true) builds with warnings as errors.
ifeq ($(CI),true)
CMAKE_OPTIONS += -DPETARIO_WERROR=ON
endif

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_OPTIONS)

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display to show petario's window on (DISPLAY is not set); try: xvfb-run -a make run"; \
	  exit 1; \
	fi
	@$(BUILD)/app/petario

# Every test but the package's, which installs on this machine.
test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS) -LE package

# Builds the .deb, installs it system-wide with apt (root or password-less
# sudo), starts the installed program and removes it again.
test-package: build
	@cd $(BUILD) && ctest --output-on-failure -L package

# Benchmarks, as ratios within one run: the RTF engine (see bench/rtf),
# the time to the main window's first paint against a bare Qt window, how
# long a save holds up the window against dd writing the same bytes, find,
# choosing a large folder, typing into and opening a 10 MB document against
# an empty page, and the search index against reading every file, over a
# library of SEARCH_FILES scrap files (10000 is about 1 GB).
SEARCH_FILES ?= 2000
bench: build
	@$(BUILD)/bench/rtf/rtf_bench $(BUILD)/bench/rtf/inputs
	@python3 bench/startup/startup_bench.py $(BUILD)/app/petario $(BUILD)/bench/startup/bare_window
	@QT_QPA_PLATFORM=offscreen $(BUILD)/bench/save/save_bench $(BUILD)/bench/rtf/inputs $(BUILD)
	@QT_QPA_PLATFORM=offscreen $(BUILD)/bench/find/find_bench $(BUILD)/bench/rtf/inputs
	@QT_QPA_PLATFORM=offscreen $(BUILD)/bench/folders/folder_bench $(BUILD)/bench/folders 5000 20000
	@QT_QPA_PLATFORM=offscreen $(BUILD)/bench/typing/typing_bench $(BUILD)/bench/rtf/inputs
	@QT_QPA_PLATFORM=offscreen $(BUILD)/bench/search/search_bench $(SEARCH_FILES)

# The program, its help, desktop entry and icons (under /usr/local unless
# PREFIX says otherwise), and a Debian package of the same.
PREFIX ?= /usr/local
install: build
	@cmake --install $(BUILD) --prefix $(PREFIX)

package: build
	@cd $(BUILD) && cpack -G DEB

# The RTF reader's fuzz target, in a clang build of its own:
# make fuzz FUZZ_TIME=seconds
FUZZ_BUILD ?= build-fuzz
FUZZ_TIME ?= 600
fuzz: deps
	@cmake -S fuzz -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo
	@cmake --build $(FUZZ_BUILD)
	@bash fuzz/run.sh $(FUZZ_BUILD) $(FUZZ_TIME)

clean:
	rm -rf $(BUILD)

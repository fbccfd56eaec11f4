# The two commands of the README, and a few more for developers.
BUILD ?= build
JOBS ?= $(shell nproc)

.PHONY: all deps configure build run test bench fuzz clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

run: build
	@if [ -z "$$DISPLAY" ] && [ -z "$$WAYLAND_DISPLAY" ]; then \
	  echo "make run: no display to show petario's window on (DISPLAY is not set); try: xvfb-run -a make run"; \
	  exit 1; \
	fi
	@$(BUILD)/app/petario

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# Benchmarks of the RTF engine, as ratios within one run (see bench/rtf).
bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target rtf_bench petario-rtf
	@$(BUILD)/bench/rtf/rtf_bench $(BUILD)/bench/rtf/inputs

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

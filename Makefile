# Vantle: the README's commands.
#   make run [FILE=path]   build and start the desktop program (on FILE when given)
#   make test              build everything and run every test
#   make deps              install the missing Debian packages
#   make bench             build and run the benchmarks
#   make screenshots       render the main window into docs/screenshots/ (no display needed)

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench screenshots clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS)

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
ifeq ($(strip $(FILE)),)
	$(BUILD)/vantle
else
	$(BUILD)/vantle "$(FILE)"
endif

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/vantle_bench*; do [ -x "$$b" ] && "$$b"; done

screenshots: build
	cmake --build $(BUILD) --target vantle_screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD)/vantle_screenshots docs/screenshots

clean:
	rm -rf $(BUILD)

# Vantle: the README's commands.
#   make run [FILE=path]   build and start the program (on FILE when given)
#   make test              build everything and run every test
#   make deps              install the missing Debian packages
#   make bench             build and run the benchmarks

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

.PHONY: all deps configure build run test bench clean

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
	$(BUILD)/vantle-cli --help
else
	$(BUILD)/vantle-cli report "$(FILE)"
endif

test: build
	ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

bench: build
	@for b in $(BUILD)/bench/vantle_bench*; do [ -x "$$b" ] && "$$b"; done

clean:
	rm -rf $(BUILD)

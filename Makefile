# Vantle: the README's commands.
#   make run [FILE=path]   build and start the desktop program (on FILE when given)
#   make test              build everything and run every test (and again under the sanitizers)
#   make deps              install the missing Debian packages
#   make bench             build and run the benchmarks
#   make fuzz              build the fuzz targets with clang and run each for FUZZ_SECONDS
#   make fuzz-merge        fold the corpora found into the committed fuzz/min-corpus
#   make screenshots       render the main window into docs/screenshots/ (no display needed)
#   make install [PREFIX=/usr/local]   install the programs, desktop entry, icons, manual pages
#   make package           build the Debian package vantle_<version>_<arch>.deb here

BUILD    ?= build
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_FLAGS ?=

ASAN     ?= $(BUILD)-asan
TSAN     ?= $(BUILD)-tsan
FUZZ_BUILD ?= $(BUILD)-fuzz
FUZZ_SECONDS ?= 60
RELEASE  ?= $(BUILD)-release
PACKAGE_BUILD ?= $(BUILD)-package
PREFIX   ?= /usr/local

# Our own builds treat every warning as an error (a plain CMake configure does not).
WERROR   := -DVANTLE_WERROR=ON

.PHONY: all deps configure build run test test-asan test-tsan test-release bench fuzz fuzz-merge \
        screenshots install package clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(WERROR) $(CMAKE_FLAGS)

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
	$(MAKE) --no-print-directory test-asan
	$(MAKE) --no-print-directory test-tsan
	$(MAKE) --no-print-directory test-release

# The core and CLI suites again under AddressSanitizer and UndefinedBehaviorSanitizer;
# any finding fails the run. (Warnings are enforced by the main build; the sanitizers make
# the compiler see false "maybe uninitialized" paths in library code.)
test-asan: deps
	cmake -S . -B $(ASAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTLE_SANITIZE=address,undefined -DVANTLE_WERROR=OFF \
	      -DCMAKE_CXX_FLAGS=-Wno-maybe-uninitialized \
	      -DVANTLE_BUILD_GUI=OFF -DVANTLE_BUILD_BENCH=OFF > /dev/null
	cmake --build $(ASAN) -j $(JOBS)
	ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --test-dir $(ASAN) --output-on-failure -j $(JOBS)

# The desktop program's tests again under ThreadSanitizer, offscreen: the find dialog's worker is
# the program's one other thread. Only the GUI test program is built; any report fails the run.
# scripts/tsan.supp says what is suppressed and why.
test-tsan: deps
	cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVANTLE_SANITIZE=thread -DVANTLE_WERROR=OFF \
	      -DVANTLE_BUILD_BENCH=OFF > /dev/null
	cmake --build $(TSAN) --target vantle_gui_tests -j $(JOBS)
	QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
	  TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$(CURDIR)/scripts/tsan.supp" \
	  $(TSAN)/tests/vantle_gui_tests

# A packager's build: the core and the CLI in the Release configuration (-O3), with GCC and
# with clang, where the optimizer finds warnings that the other builds do not; warnings are
# errors here, so a plain Release build stays free of them.
test-release: deps
	cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=Release $(WERROR) \
	      -DVANTLE_BUILD_GUI=OFF -DVANTLE_BUILD_TESTS=OFF -DVANTLE_BUILD_BENCH=OFF > /dev/null
	cmake --build $(RELEASE) -j $(JOBS)
	cmake -S . -B $(RELEASE)-clang -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=Release $(WERROR) \
	      -DVANTLE_BUILD_GUI=OFF -DVANTLE_BUILD_TESTS=OFF -DVANTLE_BUILD_BENCH=OFF > /dev/null
	cmake --build $(RELEASE)-clang -j $(JOBS)

# Installs what the build made under PREFIX (DESTDIR=... stages it elsewhere).
install: build
	cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package, from a Release build of its own; its dependencies come from the binaries.
package: deps
	cmake -S . -B $(PACKAGE_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Release $(WERROR) \
	      -DVANTLE_BUILD_TESTS=OFF -DVANTLE_BUILD_BENCH=OFF > /dev/null
	cmake --build $(PACKAGE_BUILD) -j $(JOBS)
	rm -f $(PACKAGE_BUILD)/vantle_*.deb
	cd $(PACKAGE_BUILD) && cpack -G DEB
	cp $(PACKAGE_BUILD)/vantle_*.deb .

bench: build
	@for b in $(BUILD)/bench/vantle_bench*; do [ -x "$$b" ] && "$$b"; done

fuzz: deps
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
	      -DVANTLE_FUZZ=ON -DVANTLE_SANITIZE=address,undefined -DVANTLE_BUILD_GUI=OFF $(WERROR) \
	      -DVANTLE_BUILD_TESTS=OFF -DVANTLE_BUILD_BENCH=OFF > /dev/null
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	mkdir -p fuzz/corpus/seeds fuzz/corpus/report fuzz/corpus/fileinfo fuzz/corpus/editors fuzz/corpus/viewers fuzz/corpus/address \
	         fuzz/corpus/loader fuzz/corpus/output fuzz/corpus/signature fuzz/corpus/json fuzz/corpus/resources \
	         fuzz/corpus/exceptions fuzz/corpus/metadata fuzz/findings
	$(FUZZ_BUILD)/fuzz/vantle_make_seeds fuzz/corpus/seeds
	$(FUZZ_BUILD)/fuzz/ReportFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/report- fuzz/corpus/report fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/FileInfoFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/fileinfo- fuzz/corpus/fileinfo fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/EditorsFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/editors- fuzz/corpus/editors fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/ViewersFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/viewers- fuzz/corpus/viewers fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/AddressFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/address- fuzz/corpus/address fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/SignatureFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/signature- fuzz/corpus/signature fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/LoaderFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/loader- fuzz/corpus/loader fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/ExceptionsFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/exceptions- fuzz/corpus/exceptions fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/MetadataFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/metadata- fuzz/corpus/metadata fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/OutputFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=65536 -timeout=10 \
	  -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/output- fuzz/corpus/output
	$(FUZZ_BUILD)/fuzz/JsonFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/json- fuzz/corpus/json fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions
	$(FUZZ_BUILD)/fuzz/ResourcesFuzzer -max_total_time=$(FUZZ_SECONDS) -max_len=16384 -timeout=10 \
	  -dict=fuzz/pe.dict -use_value_profile=1 -print_final_stats=1 \
	  -artifact_prefix=fuzz/findings/resources- fuzz/corpus/resources fuzz/corpus/seeds fuzz/min-corpus fuzz/regressions

# Folds the working corpora into the small committed one that seeds every run and feeds the
# corpus benchmark (run after `make fuzz`). One pass per fuzz target (every fuzz/*Fuzzer.cpp),
# each keeping the inputs that widen that target's coverage beyond what the folder already
# holds, so inputs that reach deeper into the editors, viewers or address code are kept too.
# OutputFuzzer runs on texts of its own, not on PE images: it has no part in the PE corpus.
FUZZ_MERGE_EXCLUDE := OutputFuzzer
FUZZ_TARGETS := $(filter-out $(FUZZ_MERGE_EXCLUDE),$(sort $(basename $(notdir $(wildcard fuzz/*Fuzzer.cpp)))))
fuzz-merge:
	mkdir -p fuzz/min-corpus
	@set -e; for target in $(FUZZ_TARGETS); do \
	  echo "fuzz-merge: $$target"; \
	  $(FUZZ_BUILD)/fuzz/$$target -merge=1 fuzz/min-corpus $$(ls -d fuzz/corpus/*/ 2>/dev/null) fuzz/regressions; \
	done

screenshots: build
	cmake --build $(BUILD) --target vantle_screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD)/vantle_screenshots docs/screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD)/vantle_screenshots --scaled docs/screenshots
	QT_QPA_PLATFORM=offscreen $(BUILD)/vantle_screenshots --scaled-editors docs/screenshots

clean:
	rm -rf $(BUILD) $(ASAN) $(TSAN) $(FUZZ_BUILD) $(RELEASE) $(RELEASE)-clang $(PACKAGE_BUILD)

# Two entry points: `make play` and `make test`. Both install any missing Debian
# packages first, so they work on a fresh Debian 12 machine as root.

JOBS      ?= $(shell nproc)
BUILD     ?= build
TESTBUILD ?= build-test

# xfonts-base: SDL draws its message boxes on X with the core X fonts; without
# them a fault at start-up reaches only the log and stderr, not the player.
PACKAGES = build-essential cmake pkg-config \
  libsdl2-dev libsdl2-mixer-dev libtinyxml-dev libstb-dev libglew-dev \
  libpng-dev libjpeg62-turbo-dev \
  libphysfs-dev zlib1g-dev libgl1-mesa-dev libgl1-mesa-dri \
  libgtest-dev googletest libbenchmark-dev xvfb xauth xfonts-base \
  libcairo2-dev libfreetype-dev libvorbis-dev \
  fonts-comfortaa fonts-dejavu-core fonts-noto-cjk python3

# Only `make fuzz` needs these: clang and its libFuzzer and sanitizer runtimes
# (on Debian 12 the runtimes come with libclang-rt-14-dev, which `clang` does
# not pull in without recommends).
FUZZ_PACKAGES = clang libclang-rt-14-dev

.PHONY: all deps fuzz-deps build play test test-suite bench fuzz fuzz-run fuzz-regress generate check-generated clean

all: build

# Installs whichever of the listed packages are missing.
define install_missing
	@missing=""; for p in $(1); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi
endef

deps:
	$(call install_missing,$(PACKAGES))

fuzz-deps: deps
	$(call install_missing,$(FUZZ_PACKAGES))

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKELVO_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(BUILD)/game && ./jubix-kelvo

# Every test, and every other configuration this README offers built once more so
# none of them rots: the optimised game of `make play` (with the benchmarks) and
# the clang fuzz targets, each run over its committed inputs.
test: fuzz-deps test-suite build fuzz-regress

# Two ctest jobs per core: the tests that play the real game wait on it in real
# time for most of their run and leave the processor to a second job, and the
# long picture tests are registered as several shares each (tests/CMakeLists.txt),
# so the jobs stay busy to the end. A test without a time limit of its own gets
# fifteen minutes: room for a machine whose every core is busy with other work.
TEST_JOBS ?= $(shell echo $$(( 2 * $(JOBS) )))
test-suite: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON -DKELVO_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" \
	  ctest --output-on-failure -j $(TEST_JOBS) --timeout 900

# The tables in code/ that the scripts in tools/scripts/ write from data/tables/:
# `generate` rewrites them after a table changes, `check-generated` (also a test
# of the suite, generated_tables_check) fails when a committed one is stale.
generate: deps
	python3 tools/scripts/gen_puzzle_tables.py
	python3 tools/scripts/gen_asset_tables.py
	python3 tools/scripts/gen_award_tables.py

check-generated: deps
	python3 tools/scripts/check_generated.py

bench: build
	cmake --build $(BUILD) --target kelvo-bench kelvo-screen-bench -j $(JOBS)
	$(BUILD)/bench/kelvo-bench
	SDL_AUDIODRIVER=dummy $(BUILD)/bench/kelvo-screen-bench

fuzz: fuzz-deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DKELVO_FUZZ=ON -DKELVO_TESTS=OFF
	cmake --build build-fuzz --target fuzzers -j $(JOBS)

# The committed inputs of a fuzz target: its folder under fuzz/corpus, the boards
# the rules fuzzer once found (tests/data/fuzz), and the saves for the
# serialisation buffer, which reads the same bytes.
FUZZ_TARGETS = archive_fuzz config_fuzz font_fuzz map_fuzz picture_fuzz rules_fuzz save_fuzz \
  serialise_fuzz store_fuzz strings_fuzz
fuzz_corpus = $(if $(filter rules_fuzz,$(1)),tests/data/fuzz,$(if $(filter serialise_fuzz,$(1)),fuzz/corpus/save,fuzz/corpus/$(1:_fuzz=)))

# Each fuzz target once over every committed input: a regression run of seconds.
define fuzz_regress_one
	@files=$$(find $(call fuzz_corpus,$(1)) -type f | sort); \
	[ -n "$$files" ] || { echo "$(1): no committed inputs"; exit 1; }; \
	echo "$(1): $$(echo $$files | wc -w) committed inputs"; \
	build-fuzz/fuzz/$(1) $$files > build-fuzz/$(1).regress.log 2>&1 || \
	  { cat build-fuzz/$(1).regress.log; echo "$(1) failed on its committed inputs"; exit 1; }

endef
fuzz-regress: fuzz
	$(foreach t,$(FUZZ_TARGETS),$(call fuzz_regress_one,$(t)))

# One target for a while from its seeds (rules_fuzz starts from the boards it
# once found in tests/data/fuzz): make fuzz-run FUZZ_TARGET=font_fuzz FUZZ_SECONDS=600,
# with further libFuzzer flags in FUZZ_FLAGS (FUZZ_FLAGS=-seed=7).
FUZZ_TARGET  ?= rules_fuzz
FUZZ_SECONDS ?= 60
FUZZ_FLAGS   ?=
fuzz-run: fuzz
	mkdir -p build-fuzz/corpus/$(FUZZ_TARGET)
	build-fuzz/fuzz/$(FUZZ_TARGET) -max_total_time=$(FUZZ_SECONDS) -artifact_prefix=build-fuzz/ $(FUZZ_FLAGS) \
	  build-fuzz/corpus/$(FUZZ_TARGET) $(call fuzz_corpus,$(FUZZ_TARGET))

clean:
	rm -rf $(BUILD) $(TESTBUILD) build-fuzz

# Two entry points: `make play` and `make test`. Both install any missing Debian
# packages first, so they work on a fresh Debian 12 machine as root.

JOBS      ?= $(shell nproc)
BUILD     ?= build
TESTBUILD ?= build-test

PACKAGES = build-essential cmake pkg-config \
  libsdl2-dev libsdl2-mixer-dev libtinyxml-dev libstb-dev libglew-dev \
  libphysfs-dev zlib1g-dev libgl1-mesa-dev libgl1-mesa-dri \
  libgtest-dev googletest libbenchmark-dev xvfb xauth \
  libcairo2-dev libfreetype-dev libvorbis-dev \
  fonts-comfortaa fonts-dejavu-core fonts-noto-cjk

.PHONY: all deps build play test bench fuzz clean

all: build

deps:
	@missing=""; for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' $$p 2>/dev/null | grep -q 'install ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends $$missing; \
	fi

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=Release -DKELVO_TESTS=OFF
	cmake --build $(BUILD) -j $(JOBS)

play: build
	cd $(BUILD)/game && ./jubix-kelvo

test: deps
	cmake -S . -B $(TESTBUILD) -DCMAKE_BUILD_TYPE=Debug -DKELVO_SANITIZE=ON -DKELVO_TESTS=ON
	cmake --build $(TESTBUILD) -j $(JOBS)
	cd $(TESTBUILD) && SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" \
	  ctest --output-on-failure -j $(JOBS) --timeout 600

bench: build
	cmake --build $(BUILD) --target kelvo-bench -j $(JOBS)
	$(BUILD)/bench/kelvo-bench

fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DKELVO_FUZZ=ON -DKELVO_TESTS=OFF
	cmake --build build-fuzz -j $(JOBS)

clean:
	rm -rf $(BUILD) $(TESTBUILD) build-fuzz

# make run   — install what is missing, build, start the program (build/run/)
# make test  — install what is missing, build, start CUPS with a PDF queue, run every test
# make package — build, then the Debian package $(BUILD)/slipdeck_<version>_<arch>.deb
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build run test package bench clean

all: build

deps:
	@bash scripts/install-deps.sh

$(BUILD)/build.ninja:
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

configure: $(BUILD)/build.ninja

build: deps configure
	cmake --build $(BUILD) -j $(JOBS)

run: build
	cd $(BUILD)/run && ./slipdeck

test: build
	@bash scripts/start-cups.sh
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# CPack packs the programs and data of the finished build (nothing is compiled again).
package: build
	cd $(BUILD) && cpack -G DEB
	@ls -1 $(BUILD)/slipdeck_*.deb

clean:
	rm -rf $(BUILD)

# make run   — install what is missing, build, start the program (build/run/)
# make test  — install what is missing, build, start CUPS with a PDF queue and a
#              throw-away PostgreSQL cluster ($(BUILD)/pg), run every test
# make pg-stop — stop that cluster
# make package — build, then the Debian package $(BUILD)/slipdeck_<version>_<arch>.deb
BUILD ?= build
JOBS  ?= $(shell nproc)

.PHONY: all deps configure build run test pg-stop package bench clean fuzz fuzz-configure fuzz-run fuzz-sheet-run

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
	@bash scripts/start-postgres.sh $(BUILD)
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

pg-stop:
	@bash scripts/start-postgres.sh $(BUILD) stop

# CPack packs the programs and data of the finished build (nothing is compiled again).
package: build
	cd $(BUILD) && cpack -G DEB
	@ls -1 $(BUILD)/slipdeck_*.deb

# The benchmarks at 1 k, 10 k, 100 k and 1 M rows (scripts/bench.sh; the
# filled folders stay in $(BUILD)/bench-data). BENCH_SIZES="1000 10000" for fewer.
BENCH_SIZES ?= 1000 10000 100000 1000000
bench: build
	bash scripts/bench.sh $(BUILD) $(BENCH_SIZES)

clean:
	-@bash scripts/start-postgres.sh $(BUILD) stop
	rm -rf $(BUILD)

# The package fuzz target: a clang build of the core with libFuzzer and
# AddressSanitizer in $(FUZZ_BUILD); `make fuzz-run FUZZ_SECONDS=1800` runs it
# on the seed corpus in fuzz/corpus (new inputs go to $(FUZZ_BUILD)/corpus).
FUZZ_BUILD ?= build-fuzz
FUZZ_SECONDS ?= 60
fuzz-configure:
	@bash scripts/install-deps.sh fuzz
	cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSLIP_FUZZ=ON \
	  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
	  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address"

fuzz: fuzz-configure
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target package_fuzz sheet_fuzz

fuzz-run: fuzz
	mkdir -p $(FUZZ_BUILD)/corpus
	ASAN_OPTIONS=detect_leaks=0 $(FUZZ_BUILD)/package_fuzz -max_len=200000 -rss_limit_mb=4096 \
	  -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 $(FUZZ_BUILD)/corpus fuzz/corpus/package

# The spreadsheet readers, one format at a time: `make fuzz-sheet-run
# FUZZ_FORMAT=xls FUZZ_SECONDS=1800` (formats: the folders of fuzz/corpus/sheet).
# FreeXL's own leaks are suppressed (fuzz/sheet_leaks.supp), other leaks stop the run.
FUZZ_FORMAT ?= xlsx
fuzz-sheet-run: fuzz-configure
	cmake --build $(FUZZ_BUILD) -j $(JOBS) --target sheet_fuzz
	mkdir -p $(FUZZ_BUILD)/corpus-sheet-$(FUZZ_FORMAT)
	ASAN_OPTIONS=suppressions=fuzz/sheet_fuzz.supp LSAN_OPTIONS=suppressions=fuzz/sheet_leaks.supp \
	  $(FUZZ_BUILD)/sheet_fuzz -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
	  -max_total_time=$(FUZZ_SECONDS) -print_final_stats=1 \
	  $(FUZZ_BUILD)/corpus-sheet-$(FUZZ_FORMAT) fuzz/corpus/sheet/$(FUZZ_FORMAT)

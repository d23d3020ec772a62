# The two entry points of the project: `make demo` and `make test`.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=

.PHONY: deps configure build demo test bench clean

deps:
	@scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja $(CMAKE_ARGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

demo: build
	@$(BUILD)/tools/demo/zt_demo

test: build
	@cd $(BUILD) && ctest -j $(JOBS) --output-on-failure --no-tests=error

bench: build
	@$(BUILD)/bench/zt_bench

clean:
	rm -rf $(BUILD)

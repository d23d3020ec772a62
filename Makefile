# For those who have make: each target calls ./run, which needs nothing but
# a minimal Debian system. Plain `make` builds.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_ARGS ?=
export BUILD JOBS CMAKE_ARGS

.PHONY: build deps demo test bench clean help

build:
	@./run build

deps:
	@scripts/install-deps.sh

demo test bench:
	@./run $@

clean:
	rm -rf $(BUILD)

help:
	@echo "make [build] | demo | test | bench | deps | clean   (BUILD=folder JOBS=n CMAKE_ARGS=...)"

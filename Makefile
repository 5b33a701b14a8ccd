# Fennick AI Studio. `make run` starts the studio, `make test` runs every test;
# both install whatever is missing first.
.PHONY: all deps build test run bench clean

all: build

deps:
	@tools/install-system-deps.sh
	@tools/install-native-deps.sh
	@tools/install-web-deps.sh

build: deps
	@cmake --preset default >/dev/null
	@cmake --build --preset default

test: build
	@ctest --preset default

run: build
	@tools/run-studio.sh

bench: build
	@cmake --build --preset default --target bench
	@for b in build/bench/*/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build

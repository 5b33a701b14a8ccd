# Fennick AI Studio. `make run` builds and starts the studio (the program
# alone, no test programs), `make test` builds everything and runs every test;
# both install whatever is missing first.
.PHONY: all deps configure build studio test run bench clean

all: build

deps:
	@tools/install-system-deps.sh
	@tools/install-native-deps.sh
	@tools/install-web-deps.sh

configure: deps
	@cmake --preset default >/dev/null

build: configure
	@cmake --build --preset default

studio: configure
	@cmake --build --preset default --target fennick

test: build
	@ctest --preset default

run: studio
	@tools/run-studio.sh

bench: build
	@cmake --build --preset default --target bench
	@for b in build/bench/*/*_bench; do echo "== $$b"; $$b; done

clean:
	rm -rf build

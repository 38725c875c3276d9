# make run   — install what is missing, build, start Wrenfold
# make test  — the same set-up, then every test (unit under ASan+UBSan too, UI, end to end)
.PHONY: deps build run test asan bench fuzz package screenshots format clean

FUZZ_SECONDS ?= 60

deps:
	@bash scripts/install-deps

build: deps
	cmake --preset dev
	cmake --build --preset dev

run: build
	./build/dev/wrenfold

asan: deps
	cmake --preset asan
	cmake --build --preset asan
	ctest --preset asan

test: build asan
	ctest --preset dev

bench: deps
	cmake --preset bench
	cmake --build --preset bench
	bash bench/run

fuzz: deps
	cmake --preset fuzz
	cmake --build --preset fuzz
	bash fuzz/run $(FUZZ_SECONDS)

package: build
	cd build/dev && cpack -G DEB

screenshots: build
	bash scripts/screenshots

format: deps
	bash scripts/check-format --fix

clean:
	rm -rf build

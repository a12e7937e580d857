# make play: build and start the game.  make test: build and run every test.
# make install / uninstall (PREFIX, DESTDIR), make deb, make lintian: see README.
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
DESTDIR ?=
DIST ?= dist

.PHONY: play test build deps clean bench install uninstall deb lintian

deps:
	@bash scripts/install-deps.sh

build: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	@cmake --build $(BUILD) -j$(JOBS)

play: build
	cd $(BUILD)/game && ./quorvale

test: build
	@bash scripts/run-tests.sh $(BUILD)

bench: build
	@bash bench/run.sh $(BUILD)

# The game looks for its data under the prefix it was built for, so the
# prefix is set at configure time too.
install: deps
	@cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_INSTALL_PREFIX=$(PREFIX) >/dev/null
	@cmake --build $(BUILD) -j$(JOBS) --target quorvale game_data game_icons
	@DESTDIR="$(DESTDIR)" cmake --install $(BUILD)
	@bash scripts/after-install.sh "$(DESTDIR)" "$(PREFIX)"

uninstall:
	@bash scripts/uninstall.sh $(BUILD)/install_manifest.txt "$(DESTDIR)"

# The Debian package, built with debhelper from debian/ into $(DIST)/.
deb:
	@bash scripts/install-deps.sh deb
	@dpkg-checkbuilddeps
	@debian/rules clean >/dev/null
	@rm -rf $(DIST) && mkdir -p $(DIST)
	@DEB_BUILD_OPTIONS="parallel=$(JOBS) $(DEB_BUILD_OPTIONS)" QV_DEB_DIR="$(CURDIR)/$(DIST)" debian/rules binary
	@debian/rules clean >/dev/null
	@ls -l $(DIST)/*.deb

lintian:
	@bash scripts/install-deps.sh deb
	@test -n "$$(ls $(DIST)/quorvale_*.deb 2>/dev/null)" || { echo "no package in $(DIST)/: run make deb first" >&2; exit 1; }
	lintian --fail-on error --info --display-info $(DIST)/quorvale_*.deb

clean:
	rm -rf $(BUILD) $(DIST)

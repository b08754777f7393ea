#!/usr/bin/env python3
"""The clerk's evening in a real browser, against `mvra serve`.

Starts `mvra serve` on a free loopback port with a scratch data folder and
a simulated card, then drives headless Chromium through Selenium as a clerk
would: log in, import the card, see its findings, open a record, zoom the
chart by dragging and by the keyboard, edit a toll name and see it saved,
see a wrong value refused beside its field, initialise the card with force
and see where its image went, archive a record past the keeping period
and update the names a changed master gives, log out. Fails on any console message of
level error and on any request to a host other than the loopback. Saves a
screenshot of each page.

usage: browser_test.py --mvra MVRA --source SOURCE_DIR --work WORK_DIR
                       [--screenshots DIR]   (default SOURCE_DIR/docs/screenshots)
Exits 77 (skipped) without Selenium, Chromium or ChromeDriver, unless
MVRA_REQUIRE_BROWSER is 1. The browser is MVRA_CHROMIUM, else chromium or
chromium-browser on PATH; the driver MVRA_CHROMEDRIVER, else chromedriver.
"""

import argparse
import datetime
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import urllib.parse

SKIP = 77


def skip(why):
    if os.environ.get("MVRA_REQUIRE_BROWSER") == "1":
        print(f"browser test: {why}, and MVRA_REQUIRE_BROWSER=1", file=sys.stderr)
        sys.exit(1)
    print(f"browser test skipped: {why}")
    sys.exit(SKIP)


try:
    from selenium import webdriver
    from selenium.common.exceptions import TimeoutException
    from selenium.webdriver.chrome.service import Service
    from selenium.webdriver.common.action_chains import ActionChains
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    from selenium.webdriver.support.ui import WebDriverWait
except ImportError:
    skip("no Selenium for this Python (install Debian's python3-selenium)")

DRIVER_CODE = "12345678"
SECOND_DRIVER = "23456789"
# A crew name in Japanese holding markup: the pages must show it as text.
CREW = "12345678,山田<b>太郎</b>,,配送,,1\r\n23456789,佐藤 花子,,配送,,2\r\n"
CARS = "4321,品川 1 号車\r\n5678,Truck 2\r\n"
USER, PASSWORD = "Operations office", "change-me"


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def find_program(variable, names):
    given = os.environ.get(variable)
    if given:
        return given if os.access(given, os.X_OK) else None
    for name in names:
        found = shutil.which(name)
        if found:
            return found
    return None


class Server:
    """`mvra serve` on port 0 of the loopback, its URL from its first line."""

    def __init__(self, mvra, source, work, card, second_card):
        env = dict(os.environ, MVRA_HOME=work, VEXIO_CARD=card, VEXIO_CARD2=second_card)
        self.stderr = open(os.path.join(work, "serve.err"), "w")
        self.process = subprocess.Popen(
            [mvra, "serve", "--ini", "examples/mvra.ini", "--listen", "127.0.0.1:0"],
            cwd=source, env=env, stdout=subprocess.PIPE, stderr=self.stderr, text=True)
        line = self.process.stdout.readline().strip()
        prefix = "listening on "
        if not line.startswith(prefix):
            self.stop()
            raise Failure(f"serve said {line!r} first, not 'listening on URL'")
        self.url = line[len(prefix):].rstrip("/")

    def stop(self):
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=30)
            except subprocess.TimeoutExpired:
                self.process.kill()
        self.stderr.close()


class Clerk:
    def __init__(self, browser, chromedriver, url, shots, mvra, source):
        self.url = url
        self.mvra = mvra
        self.source = source
        self.shots = shots
        self.profile = tempfile.mkdtemp(prefix="mvra-browser-")
        options = webdriver.ChromeOptions()
        options.binary_location = browser
        for flag in ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-extensions", "--hide-scrollbars",
                     "--window-size=1280,1000", "--lang=ja", f"--user-data-dir={self.profile}"]:
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")
        options.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
        self.driver = webdriver.Chrome(service=Service(chromedriver), options=options)
        self.console = []
        self.requests = []
        # Refusals the evening asks for: the browser logs each failed
        # response, as "URL - Failed to load resource: ... status of N".
        self.expected = []

    def close(self):
        try:
            self.driver.quit()
        finally:
            shutil.rmtree(self.profile, ignore_errors=True)

    def wait(self, condition, what, timeout=30):
        try:
            return WebDriverWait(self.driver, timeout).until(lambda d: condition())
        except TimeoutException:
            raise Failure(f"timed out waiting for {what} on {self.driver.current_url}")

    def collect_logs(self):
        for entry in self.driver.get_log("browser"):
            if entry.get("level") not in ("SEVERE", "ERROR"):
                continue
            text = entry.get("message", "")
            expected = next((e for e in self.expected if entry.get("source") == "network" and
                             text.startswith(self.url + e[0]) and f"status of {e[1]} " in text), None)
            if expected:
                self.expected.remove(expected)
            else:
                self.console.append(text)
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message.get("method") == "Network.requestWillBeSent":
                self.requests.append(message["params"]["request"]["url"])

    def open(self, path):
        self.collect_logs()
        self.driver.get(self.url + path)
        self.wait(lambda: self.driver.execute_script("return document.readyState") == "complete",
                  f"{path} to load")

    def css(self, selector):
        return self.driver.find_element(By.CSS_SELECTOR, selector)

    def all(self, selector):
        return self.driver.find_elements(By.CSS_SELECTOR, selector)

    def shoot(self, name):
        self.driver.execute_script("window.scrollTo(0, 0)")
        height = self.driver.execute_script("return document.documentElement.scrollHeight")
        self.driver.set_window_size(1280, max(800, min(int(height) + 40, 4000)))
        path = os.path.join(self.shots, name)
        check(self.driver.save_screenshot(path), f"no screenshot {path}")
        self.driver.set_window_size(1280, 1000)
        self.collect_logs()

    def nav(self, label):
        self.collect_logs()
        self.driver.find_element(By.LINK_TEXT, label).click()
        self.wait(lambda: self.driver.execute_script("return document.readyState") == "complete",
                  f"the page {label}")


def chart_window(clerk):
    area = clerk.css(".chart-area")
    return area.get_attribute("data-shown-from"), area.get_attribute("data-shown-to")


def seconds(iso):
    return time.mktime(time.strptime(iso, "%Y-%m-%dT%H:%M:%S"))


def evening(clerk, work):
    # Log in: every page sends the login page first, and the login leads
    # back to the page first asked for.
    first_asked = "/totals?by=car&per=week"
    clerk.open(first_asked)
    at = urllib.parse.urlparse(clerk.driver.current_url)
    check(at.path == "/login", "a page without a session is not sent to the login page")
    check(urllib.parse.parse_qs(at.query).get("next") == [first_asked],
          f"the login page does not carry the page first asked for: {clerk.driver.current_url}")
    check(clerk.css("html").get_attribute("lang") == "ja", "the document has no lang=ja")
    clerk.shoot("login.png")
    clerk.css("input[name=user]").send_keys(USER)
    clerk.css("input[name=password]").send_keys("wrong password")
    clerk.expected.append(("/api/v1/login", 401))
    clerk.css("#login-form button").click()
    clerk.wait(lambda: clerk.css("#login-message").is_displayed(), "the refusal of a wrong password")
    clerk.css("input[name=password]").send_keys(PASSWORD + Keys.ENTER)
    clerk.wait(lambda: clerk.driver.current_url == clerk.url + first_asked,
               "the page first asked for after the login")
    check(clerk.css("select[name=by] option[selected]").text == "car" and
          clerk.css("select[name=per] option[selected]").text == "week",
          "the totals page after the login is not the one asked for")
    clerk.nav("Start")
    check(len(clerk.all(".tiles a")) >= 6, "the start page lacks its tiles")
    check(clerk.all(".tiles a[href='/totals']"), "the start page has no way to the totals")
    clerk.shoot("start.png")

    # This evening: import the card in slot 1 and see what came in.
    clerk.nav("This evening")
    check(DRIVER_CODE in clerk.css("#slot-1").text, "slot 1 does not name the card's driver")
    clerk.css("button[data-import-slot='1']").click()
    clerk.wait(lambda: clerk.css("#slot-1 .import-findings").is_displayed(),
               "the import's result and findings", timeout=120)
    result = clerk.css("#slot-1 .import-result")
    check("Operations saved" in result.text, "the import's result lists no operations")
    check(len(result.find_elements(By.CSS_SELECTOR, "a[href^='/records/']")) > 0,
          "the saved operations are no links to their pages")
    rows = result.find_elements(By.CSS_SELECTOR, "table.findings tbody tr")
    check(len(rows) > 0 and "speeding" in result.text,
          "the simulated card's speeding findings are not shown")
    # Names read as on every page: a driver the crew master lacks in words,
    # never the library's no-match text.
    drivers = clerk.css("#slot-1 .import-drivers").text
    check("34567890 (not in the crew master)" in drivers and "(3456" not in drivers,
          f"the import names a driver the master lacks otherwise: {drivers}")
    bar = clerk.css("#slot-1 progress")
    check(bar.get_attribute("value") == bar.get_attribute("max"), "the progress bar did not end full")
    clerk.shoot("evening.png")

    # Records: the Japanese name as text, sorted without script.
    clerk.nav("Records")
    page = clerk.driver.page_source
    check("山田&lt;b&gt;太郎&lt;/b&gt;" in page, "the crew name is not on the records page as text")
    check(not clerk.all("td b"), "the crew name's markup became an element")
    clerk.driver.find_element(By.PARTIAL_LINK_TEXT, "distance").click()
    clerk.wait(lambda: "sort=distance" in clerk.driver.current_url, "the sort by distance")
    distances = [float(td.text.split()[0]) for td in clerk.all("table.records tbody td:nth-child(5)")]
    check(distances == sorted(distances), f"not sorted by distance: {distances}")
    clerk.css("input[name=driver]").send_keys("山田" + Keys.ENTER)
    clerk.wait(lambda: "driver=" + urllib.parse.quote("山田") in clerk.driver.current_url and
               clerk.driver.execute_script("return document.readyState") == "complete",
               "the filter by name")
    rows = clerk.all("table.records tbody tr")
    check(rows and all(DRIVER_CODE in r.text for r in rows), "the name filter took other drivers")
    clerk.shoot("records.png")

    # A record: the chart, zoomed by dragging and by the keyboard.
    rows[0].find_element(By.CSS_SELECTOR, "a[href^='/records/']").click()
    clerk.wait(lambda: clerk.all(".chart-area svg path.series"), "the chart")
    whole = chart_window(clerk)
    area = clerk.css(".chart-area svg")
    width = area.size["width"]
    ActionChains(clerk.driver).move_to_element_with_offset(area, int(-width * 0.2), 0) \
        .click_and_hold().move_by_offset(int(width * 0.3), 0).release().perform()
    clerk.wait(lambda: chart_window(clerk) != whole, "the zoom by dragging")
    dragged = chart_window(clerk)
    check(seconds(dragged[1]) - seconds(dragged[0]) < (seconds(whole[1]) - seconds(whole[0])) / 2,
          f"dragging did not zoom in: {whole} to {dragged}")
    clerk.css(".chart-area").send_keys("+")
    clerk.wait(lambda: chart_window(clerk) != dragged, "the zoom by the keyboard")
    keyed = chart_window(clerk)
    check(seconds(keyed[1]) - seconds(keyed[0]) < seconds(dragged[1]) - seconds(dragged[0]),
          "+ did not zoom in")
    clerk.css(".chart-area").send_keys("0")
    clerk.wait(lambda: chart_window(clerk) == whole, "the whole record again")
    record_url = clerk.driver.current_url

    # Edit a toll name, see it saved; a wrong value is refused beside its field.
    toll = "首都高 <i>"
    field = clerk.css("input[name=szEtcTollName1]")
    field.clear()
    field.send_keys(toll)
    clerk.css("#basic-info-form button[type=submit]").click()
    clerk.wait(lambda: "Saved" in clerk.css("#basic-info-message").text, "the toll name saved")
    clerk.wait(lambda: clerk.all("#backups tbody tr"), "the backup of the change")
    clerk.open(urllib.parse.urlparse(record_url).path)
    check(clerk.css("input[name=szEtcTollName1]").get_attribute("value") == toll,
          "the toll name is not what the record holds after a reload")
    car = clerk.css("input[name=lCarCode]")
    before = car.get_attribute("value")
    car.clear()
    car.send_keys("1234567890")
    clerk.expected.append(("/api/v1/records/", 422))
    clerk.css("#basic-info-form button[type=submit]").click()
    clerk.wait(lambda: clerk.css("#error-lCarCode").text.strip(), "the refusal beside lCarCode")
    check(car.get_attribute("aria-invalid") == "true", "the refused field is not marked invalid")
    check(clerk.css("#error-szEtcTollName1").text.strip() == "", "the refusal shows beside another field")
    clerk.shoot("record.png")
    clerk.open(urllib.parse.urlparse(record_url).path)
    check(clerk.css("input[name=lCarCode]").get_attribute("value") == before,
          "a refused value changed the record")
    day_link = urllib.parse.urlparse(record_url).path

    # Driver and day, printable, with the stamp boxes.
    clerk.nav("Records")
    clerk.driver.find_element(By.LINK_TEXT, "daily report").click()
    clerk.wait(lambda: clerk.all("table.stamps"), "the daily report")
    stamps = [s.text for s in clerk.all("table.stamps th")]
    check(stamps == ["Manager", "Operator"], f"the stamp boxes are labelled {stamps}")
    check(clerk.all("section.day table.totals"), "the daily report has no figures")
    check(clerk.all("section.day svg"), "the daily report has no timeline of the day")
    clerk.shoot("day.png")

    clerk.nav("Check")
    check(clerk.all("table.rules tbody tr"), "the check shows no thresholds")
    rules = [td.text for td in clerk.all("table.rules tbody td.rule")]
    check("monthly-binding-time" in rules, f"the check lacks the monthly rule: {rules}")
    check(clerk.all("table.findings tbody tr.speeding"), "the check shows no speeding finding")
    clerk.shoot("check.png")

    # The driver x day matrix of the check's filter, a day with a finding
    # marked and said in words.
    clerk.css("#matrix-link").click()
    clerk.wait(lambda: clerk.all("table.matrix tbody tr"), "the driver x day matrix")
    check(clerk.all("table.matrix td.broken"), "the matrix marks no day with a finding")
    check(clerk.all("ul.matrix-marks li a[href^='/day?']"), "the matrix's marks are not listed")
    clerk.shoot("matrix.png")

    # Totals: by driver per day with the total row, and the same rows as CSV
    # with the byte-order mark a spreadsheet needs.
    clerk.nav("Totals")
    rows = clerk.all("table.totals tbody tr")
    check(len(rows) >= 2 and "total" in rows[-1].text, "the totals have no rows and total row")
    check(DRIVER_CODE + " 山田<b>太郎</b>" in rows[0].text, f"the first row names {rows[0].text}")
    csv_url = clerk.css("#totals-csv").get_attribute("href")
    check("format=csv" in csv_url, f"the CSV link is {csv_url}")
    head = clerk.driver.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "fetch(arguments[0], {credentials: 'same-origin'}).then(r => r.arrayBuffer())"
        ".then(b => done(Array.from(new Uint8Array(b.slice(0, 64)))));", csv_url)
    check(bytes(head[:3]) == b"\xef\xbb\xbf" and bytes(head[3:]).startswith(b"driver,name,period,"),
          f"the CSV starts {bytes(head)!r}")
    clerk.shoot("totals.png")

    clerk.nav("Settings")
    check(PASSWORD not in clerk.driver.page_source, "the settings page shows a password")
    check("AdminPass1" in clerk.driver.page_source, "the settings page lacks the password's line")
    clerk.shoot("settings.png")

    # Card: forcing takes a confirmation, then says where the image went.
    # The card in slot 2 was never imported.
    clerk.nav("Card")
    clerk.css("#card-init-form select[name=slot] option[value='2'], "
              "#card-init-form select[name=slot] option:nth-child(2)").click()
    clerk.css("#card-init-form input[name=driver_code]").send_keys(SECOND_DRIVER)
    clerk.css("#card-init-form input[name=force]").click()
    clerk.css("#card-init-form button[type=submit]").click()
    clerk.wait(lambda: clerk.css("#card-init-confirm").is_displayed(), "the confirmation step")
    check("initialised" not in clerk.css("#card-init-message").text,
          "the card was initialised before the confirmation")
    clerk.css("#card-init-confirm-yes").click()
    clerk.wait(lambda: clerk.css("#card-init-image").text.strip(), "where the image was saved", 120)
    image = clerk.css("#card-init-image").text.strip()
    check(os.path.isfile(image) and os.path.realpath(image).startswith(os.path.realpath(work)),
          f"the saved image {image} is not a file of the data folder")
    clerk.open("/card")
    check(clerk.all("#image-restore-form option"), "the saved image is not offered for a restore")
    clerk.shoot("card.png")
    clerk.css("#image-restore-form button").click()
    clerk.wait(lambda: "Restored" in clerk.css("#image-restore-message").text, "the restore")

    housekeeping(clerk, work)

    # Log out: the pages ask for a login again.
    clerk.css("#logout").click()
    clerk.wait(lambda: urllib.parse.urlparse(clerk.driver.current_url).path == "/login",
               "the login page after logging out")
    clerk.open(day_link)
    check(urllib.parse.urlparse(clerk.driver.current_url).path == "/login",
          "a page opens after the logout")
    clerk.collect_logs()


def housekeeping(clerk, work):
    """Archive the one record past the keeping period through the
    confirmation, see where it went; update the names a changed master
    gives."""
    # A card of two years ago, imported beside the server as an office's
    # older records were.
    old = os.path.join(work, "old.img")
    subprocess.run([clerk.mvra, "simulate-card", old, "--days", "1", "--seed", "4",
                    "--start", "2024-04-01", "--driver-code", SECOND_DRIVER,
                    "--co-drivers", SECOND_DRIVER, "--car", "5678"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run([clerk.mvra, "import", "--slot", "1", "--ini", "examples/mvra.ini"],
                   cwd=clerk.source, env=dict(os.environ, MVRA_HOME=work, VEXIO_CARD=old),
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # And a name the crew master now gives otherwise.
    with open(os.path.join(work, "log", "Crew.csv"), "wb") as f:
        f.write(CREW.replace("山田<b>太郎</b>", "山田<i>次郎</i>").encode("cp932"))
    clerk.nav("Housekeeping")
    due = clerk.all("#due-records tbody tr")
    check(len(due) >= 1 and all("2024-04-01" in r.text for r in due),
          f"the records past the keeping period are not the old card's: {[r.text for r in due]}")
    sources = [r.find_element(By.CSS_SELECTOR, "td.file").text for r in due]
    check(all(os.path.isfile(f) for f in sources), f"the listed records are not files: {sources}")
    folder = clerk.css("#archive-form input[name=archive]").get_attribute("value")
    check(folder.startswith(os.path.join(work, "data")) and "RecData" not in folder,
          f"the default archive folder is {folder!r}")
    clerk.css("#archive-form button[type=submit]").click()
    clerk.wait(lambda: clerk.css("#archive-confirm").is_displayed(), "the archive's confirmation")
    check(all(os.path.isfile(f) for f in sources), "records moved before the confirmation")
    check(folder in clerk.css("#archive-confirm-text").text, "the confirmation names no folder")
    clerk.shoot("housekeeping.png")
    clerk.css("#archive-confirm-yes").click()
    clerk.wait(lambda: clerk.all("#archive-result ul.moves li"), "where the records went", 60)
    check("Archived" in clerk.css("#archive-result").text, "the archive's result says no success")
    moves = [li.text for li in clerk.all("#archive-result ul.moves li")]
    for source in sources:
        target = os.path.join(folder, os.path.relpath(
            source, os.path.join(work, "data", "Data", "Public", "RecData")))
        check(not os.path.exists(source) and os.path.isfile(target),
              f"{source} was not moved to {target}")
        check(any(m == source + " → " + target for m in moves),
              f"the page does not say {source} went to {target}: {moves}")

    clerk.open("/housekeeping")
    check(clerk.all("#no-due"), "the archived records are still listed")
    changes = [r.text for r in clerk.all("#name-changes tbody tr")]
    check(changes and all("山田<b>太郎</b>" in c and "山田<i>次郎</i>" in c for c in changes),
          f"the name changes listed are {changes}")
    check(not clerk.all("#name-changes i, #name-changes b"), "a name's markup became an element")
    clerk.css("#names-form button").click()
    clerk.wait(lambda: clerk.all("#names-result ul.changed li"), "the names updated")
    check("Names updated" in clerk.css("#names-result").text, "the update says no success")
    updated = {li.text.split(":")[0] for li in clerk.all("#names-result ul.changed li")}
    check(updated == {c.split()[0] for c in changes},
          f"the update lists other records than the list: {sorted(updated)}")
    check(all(".bak." in li.text for li in clerk.all("#names-result ul.changed li")),
          "an updated record names no backup")
    clerk.open("/housekeeping")
    check(clerk.all("#no-names"), "names are still listed after the update")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--mvra", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--work", required=True)
    parser.add_argument("--screenshots")
    args = parser.parse_args()
    browser = find_program("MVRA_CHROMIUM", ["chromium", "chromium-browser"])
    if not browser:
        skip("no chromium on PATH (install Debian's chromium, or set MVRA_CHROMIUM)")
    chromedriver = find_program("MVRA_CHROMEDRIVER", ["chromedriver"])
    if not chromedriver:
        skip("no chromedriver on PATH (install Debian's chromium-driver)")
    source = os.path.abspath(args.source)
    shots = os.path.abspath(args.screenshots or os.path.join(source, "docs", "screenshots"))
    work = os.path.abspath(args.work)
    shutil.rmtree(work, ignore_errors=True)
    for sub in ("log", "data"):
        os.makedirs(os.path.join(work, sub))
    os.makedirs(shots, exist_ok=True)
    # The masters as the library reads them: code page 932.
    with open(os.path.join(work, "log", "Crew.csv"), "wb") as f:
        f.write(CREW.encode("cp932"))
    with open(os.path.join(work, "log", "Car.csv"), "wb") as f:
        f.write(CARS.encode("cp932"))
    card = os.path.join(work, "card.img")
    # This week's card: its records are within the keeping period.
    recent = (datetime.date.today() - datetime.timedelta(days=3)).isoformat()
    subprocess.run([args.mvra, "simulate-card", card, "--days", "2", "--seed", "3",
                    "--start", recent, "--driver-code", DRIVER_CODE],
                   check=True, stdout=subprocess.DEVNULL)
    # A second card, never imported: forcing its initialisation saves its image.
    second = os.path.join(work, "second.img")
    subprocess.run([args.mvra, "simulate-card", second, "--days", "1", "--seed", "2",
                    "--driver-code", SECOND_DRIVER], check=True, stdout=subprocess.DEVNULL)

    server = Server(args.mvra, source, work, card, second)
    clerk = None
    try:
        clerk = Clerk(browser, chromedriver, server.url, shots, args.mvra, source)
        evening(clerk, work)
        check(not clerk.console, "console errors: " + " | ".join(clerk.console[:3]))
        hosts = {urllib.parse.urlparse(u).hostname for u in clerk.requests
                 if urllib.parse.urlparse(u).scheme in ("http", "https", "ws", "wss")}
        check(clerk.requests, "the performance log saw no request")
        check(hosts == {"127.0.0.1"}, f"requests left the machine: {sorted(h or '' for h in hosts)}")
    except Failure as e:
        print(f"browser test: {e}", file=sys.stderr)
        if clerk is not None:
            try:
                clerk.driver.save_screenshot(os.path.join(work, "failure.png"))
            except Exception:
                pass
        return 1
    finally:
        if clerk is not None:
            clerk.close()
        server.stop()
    print(f"browser test: the evening passed; screenshots in {shots}")
    return 0


if __name__ == "__main__":
    sys.exit(main())

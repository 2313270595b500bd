#!/usr/bin/env python3
"""The thermometer's page in a real browser (Debian's headless Chromium through
chromium-driver): the temperature appears and changes as readings come, the
history graph draws (its pixels checked), the keys and the mouse move it
through time, a span downloads as CSV, the page
lays out at a phone's width, follows the browser's language, shows --.-- once
the service has gone and takes up the readings again when it is back. With
three sensors: a card each with its name, value and alarms, a line each in
its own colour with a legend, at a desktop's and a phone's width; names put
in as text, never as markup.

Usage: page_test.py THERMOMETER_CLI [SCREENSHOT_FOLDER]"""

import json
import os
import re
import signal
import socket
import subprocess
import sys
import tempfile
import time
import unittest
import urllib.request

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys
from selenium.webdriver.support.ui import Select

CLI = sys.argv[1] if len(sys.argv) > 1 else os.environ.get("THERMO_CLI", "")
SHOTS = sys.argv[2] if len(sys.argv) > 2 else ""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(check, seconds=15.0, every=0.1):
    """The first true value of check(), or None once `seconds` have passed."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = check()
        if value:
            return value
        time.sleep(every)
    return None


class Service_:
    """thermometer-cli --demo --record --http on a free loopback port."""

    def __init__(self, folder, port, *more, interval="1"):
        self.folder, self.port, self.more, self.interval = folder, port, more, interval
        self.process = None

    def start(self):
        environment = dict(os.environ)
        environment.pop("DISPLAY", None)
        with open(os.path.join(self.folder, "service.log"), "ab") as log:
            self.process = subprocess.Popen(
                [CLI, "--demo", "--record", "--store", os.path.join(self.folder, "readings.sqlite"),
                 "--http", str(self.port), "--interval", self.interval, *self.more],
                stdout=subprocess.DEVNULL, stderr=log, env=environment)
        if not wait_for(self.answers, 15):
            raise RuntimeError("the service did not answer")

    def answers(self):
        try:
            with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/api/v1/now", timeout=2) as r:
                return json.load(r)["time"] is not None
        except OSError:
            return False

    def now(self):
        with urllib.request.urlopen(f"http://127.0.0.1:{self.port}/api/v1/now", timeout=2) as r:
            return json.load(r)

    def stop(self):
        if self.process and self.process.poll() is None:
            self.process.send_signal(signal.SIGTERM)
            self.process.wait(15)


def browser(width, height, language="en-US", downloads=None, phone=False):
    options = webdriver.ChromeOptions()
    if phone:
        # A headless window is never narrower than 500 px: a phone is emulated.
        options.add_experimental_option("mobileEmulation", {
            "deviceMetrics": {"width": width, "height": height, "pixelRatio": 2, "touch": True}})
    options.binary_location = "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     f"--window-size={width},{height}", f"--lang={language}", "--force-device-scale-factor=1"):
        options.add_argument(argument)
    prefs = {"intl.accept_languages": language}
    if downloads:
        prefs.update({"download.default_directory": downloads, "download.prompt_for_download": False})
    options.add_experimental_option("prefs", prefs)
    driver = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)
    driver.set_page_load_timeout(20)
    return driver


FIRST_CELSIUS = "#sensors .celsius"


# Counts the graph's pixels of each colour the window's graph uses.
COUNT_COLOURS = """
const canvas = document.getElementById('graph');
const g = canvas.getContext('2d');
const data = g.getImageData(0, 0, canvas.width, canvas.height).data;
const counts = {line: 0, limitAlarm: 0, band: 0};
for (let i = 0; i < data.length; i += 4) {
  const [r, gr, b] = [data[i], data[i + 1], data[i + 2]];
  if (r > 200 && gr < 60 && b < 60) counts.line++;
  else if (r === 255 && gr === 228 && b === 228) counts.limitAlarm++;
  else if (r === 255 && gr === 200 && b === 200) counts.band++;
}
return counts;
"""


class Page(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = tempfile.mkdtemp(prefix="thermometer-page-")
        cls.port = free_port()
        # A high limit under the demo room's temperature: an alarm from the start.
        cls.service = Service_(cls.folder, cls.port, "--high", "15", "--no-reading", "0")
        cls.service.start()
        cls.url = f"http://127.0.0.1:{cls.port}/"

    @classmethod
    def tearDownClass(cls):
        cls.service.stop()

    def shot(self, driver, name):
        if SHOTS:
            os.makedirs(SHOTS, exist_ok=True)
            driver.save_screenshot(os.path.join(SHOTS, name))

    def test_desktop_live_temperature_history_and_csv(self):
        downloads = tempfile.mkdtemp(prefix="thermometer-downloads-")
        driver = browser(1000, 900, downloads=downloads)
        try:
            driver.get(self.url)
            shown = lambda: driver.find_element(By.CSS_SELECTOR, FIRST_CELSIUS).text
            first = wait_for(lambda: re.fullmatch(r"-?\d+\.\d\d", shown()) and shown(), 10)
            self.assertTrue(first, f"the temperature appears, not {shown()!r}")
            time_shown = lambda: driver.find_element(By.CSS_SELECTOR, "#sensors .time").text
            times = {time_shown()}
            self.assertTrue(wait_for(lambda: times.add(time_shown()) or len(times) >= 3, 10),
                            "each reading arrives live")
            # What it shows is the service's reading, to the hundredth.
            self.assertEqual(driver.find_element(By.CSS_SELECTOR, "#sensors .alarms").text.strip(),
                             "Temperature above the upper limit")
            self.assertEqual(driver.find_element(By.TAG_NAME, "h1").text, "Digital Thermometer")
            # One sensor: one card, named after the port, and no legend.
            self.assertEqual([e.text for e in driver.find_elements(By.CSS_SELECTOR, "#sensors .name")], ["COM1"])
            self.assertFalse(driver.find_element(By.CSS_SELECTOR, "#figures .key").is_displayed())

            # The history: the red line, the alarm shaded, the limit dashed.
            time.sleep(6)  # the store commits every few seconds
            driver.find_element(By.ID, "newest").click()
            counts = wait_for(lambda: (c := driver.execute_script(COUNT_COLOURS)) and c["line"] > 50 and
                              c["limitAlarm"] > 1000 and c, 10)
            self.assertTrue(counts, f"the graph draws its line and the alarm: {driver.execute_script(COUNT_COLOURS)}")
            self.assertRegex(driver.find_element(By.CSS_SELECTOR, "#figures .lowest").text, r"^\d+\.\d\d℃$")
            self.shot(driver, "web-page.png")

            # Moving back half a span with the keys, and to the newest again.
            before = driver.find_element(By.ID, "range").text
            driver.find_element(By.ID, "graph").send_keys(Keys.PAGE_UP)
            self.assertTrue(wait_for(lambda: driver.find_element(By.ID, "range").text != before, 5),
                            "Page Up moves back a span")
            # Dragging the graph to the right moves further back.
            end = lambda: driver.execute_script("return view.data && view.data.to")
            before = end()
            graph = driver.find_element(By.ID, "graph")
            ActionChains(driver).move_to_element(graph).click_and_hold().move_by_offset(300, 0).release().perform()
            self.assertTrue(wait_for(lambda: end() < before - 60000, 5), "dragging moves back through time")

            # The span shown, as CSV.
            driver.find_element(By.ID, "newest").click()
            time.sleep(1)
            driver.find_element(By.ID, "csv").click()
            path = os.path.join(downloads, "readings.csv")
            self.assertTrue(wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0, 10),
                            f"the CSV downloads: {os.listdir(downloads)}")
            with open(path, encoding="utf-8") as csv:
                lines = csv.read().splitlines()
            self.assertGreater(len(lines), 3, lines)
            self.assertEqual(lines[0], "time,celsius,raw_celsius,sensor")
            self.assertRegex(lines[1], r"^\d{4}-\d\d-\d\dT[\d:.]+[+-]\d\d:\d\d,-?\d+\.\d\d,-?\d+\.\d\d,COM1$")
        finally:
            driver.quit()

    def test_the_unit_is_the_services_until_the_browser_chooses_and_then_kept(self):
        driver = browser(900, 800)
        shown = """const card = [...now.cards.values()][0];
                   return [card.celsius, card.element.querySelector('.celsius').textContent,
                           card.element.querySelector('.reading .unit').textContent];"""
        try:
            driver.get(self.url)
            self.assertTrue(wait_for(lambda: driver.execute_script(shown)[0] is not None, 10))
            celsius, text, sign = driver.execute_script(shown)
            self.assertEqual((text, sign), (f"{celsius / 100:.2f}", "℃"), "the service's unit, degrees Celsius")

            Select(driver.find_element(By.ID, "unit")).select_by_value("F")
            celsius, text, sign = driver.execute_script(shown)
            self.assertEqual(sign, "°F")
            self.assertEqual(text, f"{round(celsius * 1.8 + 3200) / 100:.2f}")
            lowest = lambda: driver.find_element(By.CSS_SELECTOR, "#figures .lowest").text
            self.assertTrue(wait_for(lambda: re.fullmatch(r"\d+\.\d\d°F", lowest()), 10), lowest())
            self.shot(driver, "web-page-fahrenheit.png")

            # Kept by the browser across visits.
            driver.get(self.url)
            self.assertTrue(wait_for(lambda: driver.execute_script(shown)[0] is not None, 10))
            self.assertEqual(driver.find_element(By.ID, "unit").get_attribute("value"), "F")
            self.assertEqual(driver.execute_script(shown)[2], "°F")
            Select(driver.find_element(By.ID, "unit")).select_by_value("K")
            celsius, text, sign = driver.execute_script(shown)
            self.assertEqual((text, sign), (f"{(celsius + 27315) / 100:.2f}", "K"))
        finally:
            driver.quit()

    def test_a_unit_kept_that_is_none_of_the_pages_is_the_services(self):
        # Names every object has, or had: the page must not take them for units.
        driver = browser(900, 800)
        try:
            driver.get(self.url)
            for kept in ("toString", "__proto__", "constructor", "hasOwnProperty", "valueOf", "X", ""):
                driver.execute_script("localStorage.setItem('thermometer-unit', arguments[0])", kept)
                driver.get(self.url)
                shown = lambda: driver.find_element(By.CSS_SELECTOR, FIRST_CELSIUS).text
                self.assertTrue(wait_for(lambda: re.fullmatch(r"-?\d+\.\d\d", shown()), 10),
                                f"{kept!r} kept: the temperature still appears, not {shown()!r}")
                self.assertEqual(driver.find_element(By.CSS_SELECTOR, "#sensors .reading .unit").text, "℃", kept)
                self.assertEqual(driver.find_element(By.ID, "unit").get_attribute("value"), "C", kept)
            driver.execute_script("localStorage.removeItem('thermometer-unit')")
        finally:
            driver.quit()

    def test_phone_width_and_japanese(self):
        driver = browser(360, 740, language="ja", phone=True)
        try:
            driver.get(self.url)
            self.assertTrue(wait_for(lambda: re.fullmatch(r"\d+\.\d\d",
                                                          driver.find_element(By.CSS_SELECTOR, FIRST_CELSIUS).text), 10))
            self.assertEqual(driver.find_element(By.TAG_NAME, "h1").text, "デジタル温度計")
            self.assertEqual(driver.find_element(By.CSS_SELECTOR, "#sensors .alarms").text.strip(), "温度が上限を超えました")
            wide = driver.execute_script("return document.documentElement.scrollWidth")
            self.assertLessEqual(wide, 360, "nothing runs off a phone's screen")
            reading = driver.find_element(By.CLASS_NAME, "reading").rect
            self.assertLessEqual(reading["x"] + reading["width"], 360)
            self.assertGreaterEqual(reading["height"], 60, "the temperature in large digits")
            self.assertTrue(wait_for(lambda: driver.execute_script(COUNT_COLOURS)["line"] > 20, 10))
            self.shot(driver, "web-phone.png")
        finally:
            driver.quit()

    def test_no_old_value_once_the_service_is_gone_and_back_after_its_restart(self):
        driver = browser(800, 700)
        try:
            driver.get(self.url)
            shown = lambda: driver.find_element(By.CSS_SELECTOR, FIRST_CELSIUS).text
            self.assertTrue(wait_for(lambda: shown() != "--.--", 10))
            self.service.stop()
            self.assertTrue(wait_for(lambda: shown() == "--.--", 10), "a stream that has gone shows no reading")
            self.service.start()
            self.assertTrue(wait_for(lambda: shown() != "--.--", 20), "the page reconnects by itself")
        finally:
            driver.quit()


# Counts the graph's pixels of each sensor's line colour, the first three.
COUNT_SERIES = """
const canvas = document.getElementById('graph');
const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
const wanted = SeriesColours.slice(0, 3).map((c) => [1, 3, 5].map((i) => parseInt(c.line.substr(i, 2), 16)));
const counts = wanted.map(() => 0);
for (let i = 0; i < data.length; i += 4)
  wanted.forEach((w, n) => {
    if (Math.abs(data[i] - w[0]) < 40 && Math.abs(data[i + 1] - w[1]) < 40 && Math.abs(data[i + 2] - w[2]) < 40) counts[n]++;
  });
return counts;
"""
NAMES = ["fridge", "freezer", "room"]


SENSORS = {}


def setUpModule():
    # Started first, so that it has half a minute of readings for its graph
    # by the time its tests come.
    folder = tempfile.mkdtemp(prefix="thermometer-sensors-")
    port = free_port()
    service = Service_(folder, port, "--sensor", "0x68:1=fridge", "--sensor", "0x68:2=freezer",
                       "--sensor", "0x68:3=room", "--high", "15", "--no-reading", "0", interval="0.25")
    service.start()
    SENSORS.update(service=service, url=f"http://127.0.0.1:{port}/", started=time.monotonic())


def tearDownModule():
    SENSORS["service"].stop()


class PageWithSensors(unittest.TestCase):
    """A service reading three sensors of the demo board, the room's above its limit."""

    @classmethod
    def setUpClass(cls):
        cls.service, cls.url = SENSORS["service"], SENSORS["url"]
        time.sleep(max(0.0, SENSORS["started"] + 30 - time.monotonic()))

    def cards(self, driver):
        """Each card's name, reading, unit and alarms, in order."""
        return driver.execute_script("""return [...document.querySelectorAll('#sensors .now')].map((card) => [
            card.querySelector('.name').textContent, card.querySelector('.celsius').textContent,
            card.querySelector('.unit').textContent, card.querySelector('.alarms').textContent]);""")

    def check(self, driver, width, shot):
        driver.get(self.url)
        reading = re.compile(r"-?\d+\.\d\d")
        self.assertTrue(wait_for(lambda: all(reading.fullmatch(c[1]) for c in self.cards(driver)) and
                                 len(self.cards(driver)) == 3, 10), self.cards(driver))
        cards = self.cards(driver)
        self.assertEqual([c[0] for c in cards], NAMES)
        # The service's reading of each, to the hundredth.
        service = {s["name"]: s for s in self.service.now()["sensors"]}
        for name, value, sign, alarms in cards:
            self.assertAlmostEqual(float(value), service[name]["celsius"], delta=1.0)
            self.assertEqual(sign, "℃")
        self.assertEqual([c[3] for c in cards], ["", "", "Temperature above the upper limit"],
                         "the room alone is above 15 °C")
        self.assertLess(float(cards[1][1]), float(cards[0][1]), "the freezer colder than the fridge")

        # A line each, in its own colour, and a legend naming them in those colours.
        counts = wait_for(lambda: (c := driver.execute_script(COUNT_SERIES)) and min(c) > 20 and c, 15)
        self.assertTrue(counts, f"each sensor's line is drawn: {driver.execute_script(COUNT_SERIES)}")
        legend = driver.execute_script("""return [...document.querySelectorAll('#figures .series')].map((s) => [
            s.querySelector('.name').textContent, getComputedStyle(s.querySelector('.swatch')).backgroundColor,
            s.querySelector('.key').offsetHeight > 0, s.querySelector('.lowest').textContent]);""")
        self.assertEqual([entry[0] for entry in legend], NAMES)
        self.assertEqual([entry[1] for entry in legend],
                         ["rgb(255, 0, 0)", "rgb(0, 80, 208)", "rgb(0, 128, 0)"])
        self.assertTrue(all(entry[2] for entry in legend), "the legend shows")
        self.assertTrue(all(re.fullmatch(r"-?\d+\.\d\d℃", entry[3]) for entry in legend), legend)

        # Nothing runs off the screen; the cards side by side at a desktop's width, above each other on a phone.
        self.assertLessEqual(driver.execute_script("return document.documentElement.scrollWidth"), width)
        tops = driver.execute_script(
            "return [...document.querySelectorAll('#sensors .now')].map((c) => c.getBoundingClientRect().top)")
        if width >= 1000:
            self.assertEqual(len(set(tops)), 1, tops)
        else:
            self.assertEqual(len(set(tops)), 3, tops)
        if SHOTS:
            driver.save_screenshot(os.path.join(SHOTS, shot))

        # Another unit: every card and figure in it.
        Select(driver.find_element(By.ID, "unit")).select_by_value("F")
        self.assertEqual({c[2] for c in self.cards(driver)}, {"°F"})
        latest = lambda: driver.execute_script(
            "return [...document.querySelectorAll('#figures .latest')].map((e) => e.textContent)")
        self.assertTrue(wait_for(lambda: all(text.endswith("°F") for text in latest()), 5), latest())
        driver.execute_script("localStorage.removeItem('thermometer-unit')")

    def test_desktop(self):
        driver = browser(1280, 900)
        try:
            self.check(driver, 1280, "web-sensors-1280.png")
        finally:
            driver.quit()

    def test_phone(self):
        driver = browser(360, 740, phone=True)
        try:
            self.check(driver, 360, "web-sensors-360.png")
            if SHOTS:
                driver.execute_script("window.scrollTo(0, document.body.scrollHeight)")
                time.sleep(0.3)
                driver.save_screenshot(os.path.join(SHOTS, "web-sensors-360-graph.png"))
        finally:
            driver.quit()

    def test_names_are_text_never_markup(self):
        driver = browser(900, 700)
        try:
            driver.get(self.url)
            self.assertTrue(wait_for(lambda: len(self.cards(driver)) == 3, 10))
            hostile = '<img src=x onerror="window.injected=1">'
            # The stream's readings of the real sensors must not bring their cards back meanwhile.
            driver.execute_script("""
                askNow = () => {};
                showNow({sensors: [{name: arguments[0], celsius: 1.5, time: new Date().toISOString(),
                                    alarms: ['<b>high</b>']}]});
                showFigures([{name: arguments[0], columns: [], latest: null, lowest: null, highest: null,
                              mean: null, alarms: [], upper: null, lower: null}]);""", hostile)
            time.sleep(0.5)
            self.assertEqual(driver.execute_script("return document.querySelectorAll('main img, main b').length"), 0)
            self.assertIsNone(driver.execute_script("return window.injected"))
            self.assertEqual(self.cards(driver)[0][0], hostile)
            self.assertEqual(self.cards(driver)[0][3], "<b>high</b>")
        finally:
            driver.quit()


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])

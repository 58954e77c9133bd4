#!/usr/bin/python3
"""The census's page in headless Chromium, driven by the keyboard and the mouse through
ChromeDriver: it loads with no console message and no request beyond the file, at 1600 and at
360 pixels wide; an example deal played to its end from the keyboard shows the table that
pasianssi-replay's page shows at the end of the same trace; a heatmap cell names its figures when
reached and opens them when chosen. Screenshots go to the build folder, the README's picture
(page-readme.png) among them.

Usage: page_browser_test.py CENSUS REPLAY BUILD
"""
import os
import subprocess
import sys

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

census, replay, build = sys.argv[1:4]
build = os.path.abspath(build)
failures = []


def check(ok, what):
    print(("ok      " if ok else "FAILED  ") + what)
    if not ok:
        failures.append(what)


def browser():
    options = webdriver.ChromeOptions()
    options.binary_location = "/usr/bin/chromium"
    for argument in ["--headless=new", "--no-sandbox", "--disable-gpu", "--hide-scrollbars",
                     "--disable-background-networking", "--disable-component-update",
                     "--no-first-run", "--disable-sync"]:
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=options)


def width(driver, pixels, height=900, dark=False):
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                           {"width": pixels, "height": height, "deviceScaleFactor": 1,
                            "mobile": pixels < 600})
    driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": [
        {"name": "prefers-color-scheme", "value": "dark" if dark else "light"}]})


def screenshot(driver, name, pixels, dark=False):
    """The whole page at this width, as a PNG in the build folder."""
    width(driver, pixels, dark=dark)
    height = driver.execute_script("return document.documentElement.scrollHeight")
    width(driver, pixels, height, dark)
    driver.save_screenshot(f"{build}/{name}")
    width(driver, pixels, dark=dark)


def opened(driver, page, what):
    """Opens the page and checks that it said nothing on the console and asked for nothing."""
    driver.get("file://" + page)
    said = [entry["message"] for entry in driver.get_log("browser")]
    check(said == [], f"{what}: no console message {said}")
    asked = driver.execute_script(
        "return performance.getEntriesByType('resource').map(e => e.name)")
    check(asked == [], f"{what}: no request beyond the file {asked}")


def run(*arguments):
    """What a command writes, byte for byte: a trace's lines end in CR LF."""
    return subprocess.run(arguments, check=True, capture_output=True).stdout


def table(driver):
    """The player's table and step, as the page shows them."""
    return driver.execute_script("""
        return ["foundations", "apurivi", "hidden", "hand", "visible", "step-text", "position"]
            .map(id => document.getElementById(id).innerHTML);""")


driver = browser()
try:
    page = f"{build}/browser-census.html"
    run(census, "--from", "1000", "--to", "21000", "--html", page)
    for pixels in (1600, 360):
        width(driver, pixels)
        opened(driver, page, f"the census page at {pixels} px")
        overflow = driver.execute_script(
            "return document.documentElement.scrollWidth - window.innerWidth")
        check(overflow <= 0, f"the census page at {pixels} px: nothing wider than the window")
        screenshot(driver, f"page-census-{pixels}.png", pixels)
    screenshot(driver, "page-census-dark-1600.png", 1600, dark=True)

    # The first won deal, chosen and played to its end from the keyboard.
    width(driver, 1600)
    opened(driver, page, "the census page")
    button = driver.find_elements(By.CSS_SELECTOR, "button[data-example]")[0]
    tick = button.text.split()[-1]
    button.send_keys(Keys.ENTER)
    check(driver.execute_script("return document.activeElement.id") == "player",
          "choosing a deal puts the focus on its table")
    ActionChains(driver).send_keys(Keys.END).perform()
    end = table(driver)
    check(end[-1].startswith("step ") and end[-1].split()[1] == end[-1].split()[3],
          f"End shows the last step: {end[-1]}")
    screenshot(driver, "page-census-example-1600.png", 1600)
    ActionChains(driver).send_keys(Keys.ARROW_LEFT).perform()
    check(table(driver) != end, "the left arrow steps back")

    trace = f"{build}/browser-tick.txt"
    with open(trace, "wb") as out:
        out.write(run(census, "--show", tick))
    replayed = f"{build}/browser-replay.html"
    run(replay, trace, "-o", replayed)
    opened(driver, replayed, "the replay page")
    ActionChains(driver).send_keys(Keys.END).perform()
    check(table(driver) == end,
          f"tick {tick} ends on the census page as on pasianssi-replay's page")

    # A sweep: the heatmap's cells reached by Tab, pointed at, and chosen.
    sweep = f"{build}/browser-sweep.html"
    run(census, "--to", "3000", "--slots", "6..8", "--hidden", "6..8", "--html", sweep)
    opened(driver, sweep, "the sweep page")
    for _ in range(80):
        ActionChains(driver).send_keys(Keys.TAB).perform()
        if driver.execute_script("return document.activeElement.dataset.cell") == "8-8":
            break
    tip = driver.find_element(By.ID, "tip")
    check(tip.is_displayed() and tip.text.startswith("slots 8, hidden 8: ")
          and "95 % interval" in tip.text, f"a cell reached by Tab names its odds: {tip.text}")
    ActionChains(driver).send_keys(Keys.ENTER).perform()
    check(driver.execute_script(
        "return document.getElementById('cell-8-8').open && "
        "document.activeElement === document.querySelector('#cell-8-8 summary')"),
        "Enter on a cell opens its figures")
    cell = driver.find_element(By.CSS_SELECTOR, "#heatmap [data-cell='6-7']")
    ActionChains(driver).move_to_element(cell).perform()
    check(tip.text.startswith("slots 6, hidden 7: "), f"pointing at a cell names it: {tip.text}")
    screenshot(driver, "page-sweep-1600.png", 1600)
    cell.click()
    check(driver.execute_script("return document.getElementById('cell-6-7').open"),
          "a click on a cell opens its figures")
    width(driver, 360)
    opened(driver, sweep, "the sweep page at 360 px")
    check(driver.execute_script(
        "return document.documentElement.scrollWidth - window.innerWidth") <= 0,
        "the sweep page at 360 px: nothing wider than the window")
    screenshot(driver, "page-sweep-360.png", 360)

    # The README's picture: the top of the page of ticks 0 .. 999999.
    readme = f"{build}/browser-readme.html"
    run(census, "--to", "1000000", "--html", readme)
    width(driver, 1100, 1060)
    opened(driver, readme, "the README's page")
    driver.save_screenshot(f"{build}/page-readme.png")
finally:
    driver.quit()

print(f"{len(failures)} failed" if failures else "all passed")
sys.exit(1 if failures else 0)

"""The configurator as a screen reader meets it: through the desktop's
accessibility interface (AT-SPI), never through its own code.

For each window, the program is started afresh on a copy of the example
project, the window is opened by pressing the named buttons (their default
action, as a screen reader does), and every control shown is walked: each
button, box, list, table and page tab must have a name, each input its hint
(the tool tip, read as its description), and each button or
box must take the keyboard focus, and Tab, pressed on the keyboard, must
reach every control. The window itself must be announced by its title. The test fails with the list of every control that misses one.

Usage (inside an X server and a D-Bus session with the accessibility bus):
    python3 walk_windows.py PROGRAM DATA_TEMPLATE_DIR
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

import pyatspi

# Where each window is reached from the main window: the buttons pressed in
# turn, then the title of the window to walk.
MAIN = "Nalvor - Configurator RM48260 - BACnet Master / MQTT "
WINDOWS = [
    ([], MAIN),
    (["New Configuration"], "Create New Configuration"),
    (["Open Configuration"], "Open Configuration"),
    (["Set Communication"], "Set Communication"),
] + [
    # Each panel of Set Communication opened by its header (the example's
    # device has no GSM modem: that panel's header is disabled).
    (["Set Communication", panel], "Set Communication")
    for panel in ["2. Ethernet Connection", "3. BACnet Master", "4. MQTT", "5. Ethernet",
                  "6. TLS (Transport Layer Security)", "7. NTP (Network Time Protocol)", "8. Wi-Fi"]
] + [
    (["MQTT Set Topic"], "Set MQTT Topics"),
    (["MQTT Set Topic", "Fill Series"], "Fill Series"),
    # The template window, opened as a keyboard user opens it: Ctrl+Enter
    # on a publish topic's Template cell (the seventh column shown).
    (["MQTT Set Topic", ("Set MQTT Topics", ["Right"] * 6 + ["ctrl+Return"])], "Set Template"),
    (["MQTT Set Topic", "Show all problems"], "All problems"),
    (["Set BACnet Access"], "Set BACnet Access"),
    (["Set BACnet Access", "Discover"], "Discover BACnet Devices"),
    (["Set BACnet Access", "Data Areas"], "Data Areas"),
    (["Update Device UDP"], "Update Device by Ethernet (UDP)"),
    (["Options"], "Software Options"),
    (["Information"], "About"),
]

NAMED = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX,
    pyatspi.ROLE_SPIN_BUTTON, pyatspi.ROLE_SLIDER, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TABLE,
    pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_PAGE_TAB,
}
# Controls a keyboard user operates directly; lists and tables are reached
# through their views, page tabs through their tab bar.
FOCUSABLE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TOGGLE_BUTTON,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
}
# Inputs: each carries its hint (its tool tip, the description a screen
# reader reads after the name).
HINTED = {
    pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY,
    pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SPIN_BUTTON,
}
# Inside these the cells are the table's own business.
LEAVES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE_TABLE, pyatspi.ROLE_LIST, pyatspi.ROLE_LIST_BOX, pyatspi.ROLE_TREE}

WAIT_SECONDS = 20


def wait_for(what, find):
    deadline = time.monotonic() + WAIT_SECONDS
    while time.monotonic() < deadline:
        try:
            found = find()
        except Exception:  # the tree changes while it is read
            found = None
        if found is not None:
            return found
        time.sleep(0.2)
    raise RuntimeError("not found within %d s: %s" % (WAIT_SECONDS, what))


def application(pid):
    def find():
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.get_process_id() == pid:
                return app
        return None
    return wait_for("the program on the accessibility bus", find)


def window(app, title):
    def find():
        for w in app:
            if w is not None and w.name == title and w.getState().contains(pyatspi.STATE_SHOWING):
                return w
        return None
    return wait_for("the window " + repr(title), find)


def shown(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def button(root, name):
    if root.getRole() == pyatspi.ROLE_PUSH_BUTTON and root.name == name and shown(root):
        return root
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is not None:
            found = button(child, name)
            if found is not None:
                return found
    return None


def press(app, name):
    def find():
        for w in app:
            if w is not None and shown(w):
                found = button(w, name)
                if found is not None:
                    return found
        return None
    found = wait_for("the button " + repr(name), find)
    if not found.getState().contains(pyatspi.STATE_SENSITIVE):
        raise RuntimeError("the button %r is disabled" % name)
    found.queryAction().doAction(0)


def problems_of(root, path, out):
    role = root.getRole()
    here = path + " > " + (root.getRoleName() + " " + repr(root.name))
    if shown(root):
        if role in NAMED and not root.name.strip():
            out.append(here + ": no name")
        if role in HINTED and not root.description.strip():
            out.append(here + ": no hint")
        if role in FOCUSABLE and root.getState().contains(pyatspi.STATE_SENSITIVE) and \
                not root.getState().contains(pyatspi.STATE_FOCUSABLE):
            out.append(here + ": takes no keyboard focus")
    if role in LEAVES:
        return
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is not None:
            problems_of(child, path, out)


def focus_targets(root, out):
    """Every control shown that a keyboard user must be able to reach."""
    role = root.getRole()
    state = root.getState()
    if shown(root) and role in NAMED and role != pyatspi.ROLE_PAGE_TAB and \
            state.contains(pyatspi.STATE_SENSITIVE) and state.contains(pyatspi.STATE_FOCUSABLE):
        out.append(root)
    if role in LEAVES:
        return
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is not None:
            focus_targets(child, out)


def x_window(title):
    pattern = "".join("\\" + c if c in "\\.[]()*+?{}|^$" else c for c in title)
    found = subprocess.run(["xdotool", "search", "--name", "^" + pattern + "$"], capture_output=True, text=True)
    ids = found.stdout.split()
    return ids[-1] if ids else None


def keys_into(title, keys):
    """Types `keys` (xdotool's names) into the window `title`."""
    wid = wait_for("the X window " + repr(title), lambda: x_window(title))
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)
    time.sleep(0.5)
    for key in keys:
        subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
        time.sleep(0.1)


def keyboard_problems(w, title):
    """Tab, pressed on the real keyboard path, reaches every control."""
    targets = []
    focus_targets(w, targets)
    wid = wait_for("the X window " + repr(title), lambda: x_window(title))
    subprocess.run(["xdotool", "windowfocus", "--sync", wid], check=False)

    def focused():
        return frozenset(k for k, t in enumerate(targets) if t.getState().contains(pyatspi.STATE_FOCUSED))

    # After each Tab, wait for the focus to move (a busy machine may take a
    # while), so that no control is passed unseen.
    before = focused()
    reached = set(before)
    for _ in range(2 * len(targets) + 4):
        subprocess.run(["xdotool", "key", "--clearmodifiers", "Tab"], check=True)
        deadline = time.monotonic() + 2
        now = focused()
        while now == before and time.monotonic() < deadline:
            time.sleep(0.05)
            now = focused()
        reached |= now
        before = now
        if len(reached) == len(targets):
            break
    return ["%s > %s %r: not reached by Tab" % (title, t.getRoleName(), t.name)
            for k, t in enumerate(targets) if k not in reached]


def check_window(program, template, steps, title):
    """The problems of one window, in a program started afresh for it."""
    work = tempfile.mkdtemp(prefix="tessivor-a11y-")
    try:
        shutil.copytree(template, work, dirs_exist_ok=True)
        shutil.copy(program, os.path.join(work, "tessivor"))
        # On the X server (the offscreen platform has no accessibility
        # bridge), at the screen's own scale.
        env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_ACCESSIBILITY="1", QT_QPA_PLATFORM="xcb")
        env.pop("QT_SCALE_FACTOR", None)
        proc = subprocess.Popen([os.path.join(work, "tessivor")], cwd=work, env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            app = application(proc.pid)
            window(app, MAIN)
            for step in steps:
                if isinstance(step, tuple):  # keys typed into a window
                    keys_into(*step)
                else:
                    press(app, step)
            w = window(app, title)
            time.sleep(0.5)  # the window's layout settles after it is shown
            out = []
            problems_of(w, title, out)
            out += keyboard_problems(w, title)
            if w.getRole() not in (pyatspi.ROLE_FRAME, pyatspi.ROLE_DIALOG):
                out.append(title + ": announced as " + w.getRoleName() + ", not as a window")
            return out
        finally:
            proc.kill()
            proc.wait()
    finally:
        shutil.rmtree(work, ignore_errors=True)


def main():
    program, template = sys.argv[1], sys.argv[2]
    failures = []
    # TESSIVOR_A11Y_ONLY=TITLE walks one window (when looking into a failure).
    only = os.environ.get("TESSIVOR_A11Y_ONLY")
    for steps, title in WINDOWS:
        if only and title != only:
            continue
        label = title + (" (" + steps[-1] + ")" if len(steps) > 1 and isinstance(steps[-1], str) else "")
        # An object that goes away while the tree is read, or a program slow
        # to come up on a busy machine, is tried again; the problems found
        # are never retried away.
        for attempt in range(3):
            try:
                out = check_window(program, template, steps, title)
                break
            except Exception as e:  # AT-SPI reports gone objects as GLib errors
                out = [label + ": " + str(e)]
                print("%-50s retried after: %s" % (label, e))
        print("%-50s %s" % (label, "ok" if not out else "%d problems" % len(out)))
        failures += out
    for f in failures:
        print("FAILED: " + f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())

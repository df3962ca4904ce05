# What a screen reader finds in the bench's window over the accessibility
# bus (AT-SPI): every focusable control's name, description and text, the
# two calculator edits of the grid's current column, the round-trip line,
# and the calculator's display before and after 6*7=, with the changes it
# announced. Run by scripts/screen-reader.sh, with the window open.
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib


def application():
    for _ in range(60):
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == 'numbench':
                return app
        time.sleep(0.5)
    sys.exit('numbench is not on the accessibility bus')


def descendants(node, depth=0):
    if node is None or depth > 40:
        return
    yield node
    if node.getRole() == pyatspi.ROLE_TABLE:
        return  # its cells are read through the table
    for child in node:
        yield from descendants(child, depth + 1)


def text(node):
    try:
        return node.queryText().getText(0, -1)
    except NotImplementedError:
        return None


def spoken(node):
    t = text(node)
    if t is not None and len(t) > 60:
        t = t[:60].replace('\n', ' ') + '...'
    return f'{node.getRoleName()}: name {node.name!r}, description {node.description!r}, text {t!r}'


def centre(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x + e.width // 2, e.y + e.height // 2


def click(node):
    x, y = centre(node)
    subprocess.run(['xdotool', 'mousemove', str(x), str(y), 'click', '1'], check=True)
    time.sleep(1.5)


def heard_while(events, action, seconds):
    heard = []

    def hear(event):
        said = event.any_data if isinstance(event.any_data, str) else event.detail1
        heard.append(f'{event.type} from {event.source.name!r}: {said!r}')

    pyatspi.Registry.registerEventListener(hear, *events)
    GLib.timeout_add(300, lambda: action() and False)
    GLib.timeout_add(int(seconds * 1000), lambda: pyatspi.Registry.stop() and False)
    pyatspi.Registry.start()
    pyatspi.Registry.deregisterEventListener(hear, *events)
    return heard


app = application()
window = app[0]
print('window:', spoken(window))
print('\nfocusable controls:')
for node in descendants(window):
    state = node.getState()
    if state.contains(pyatspi.STATE_FOCUSABLE) and state.contains(pyatspi.STATE_SHOWING):
        print('  ', spoken(node))

grid = next(node for node in descendants(window) if node.getRole() == pyatspi.ROLE_TABLE)
cell = lambda column: grid.queryTable().getAccessibleAt(0, column)  # noqa: E731


def calculators(field):
    return [node for node in descendants(window)
            if node.getRole() in (pyatspi.ROLE_TEXT, pyatspi.ROLE_ENTRY, pyatspi.ROLE_PUSH_BUTTON)
            and 'calculator' in node.name.lower() and field in node.name]


click(cell(2))
print('\nthe grid at ITEMDECIMAL8: the calculator edits and buttons of that column')
for node in calculators('ITEMDECIMAL8'):
    print('  ', spoken(node))

click(cell(5))
print('\nthe grid at ITEMNUMERIC4: the round-trip line (a label: its name is what is read)')
for node in descendants(window):
    if node.getRole() == pyatspi.ROLE_LABEL and node.name.startswith('ITEMNUMERIC4 NUMERIC'):
        print('  ', spoken(node))

click(cell(2))
buttons = [node for node in calculators('ITEMDECIMAL8') if node.getRole() == pyatspi.ROLE_PUSH_BUTTON]
button = max(buttons, key=lambda b: centre(b)[0])  # the current column's edit is right of the bench's
print('\nopening the calculator with', spoken(button))
# pressed by a click: the dialog's modal loop would hold a bus call to its action
for line in heard_while(['object:state-changed:focused'],
                        lambda: subprocess.Popen(['xdotool', 'mousemove', *map(str, centre(button)), 'click', '1']),
                        3):
    print('   heard:', line)
dialog = None
for _ in range(10):
    dialog = next((node for node in app if node is not None and node.name == 'Calculator'), None)
    if dialog:
        break
    time.sleep(0.5)
if dialog is None:
    sys.exit('the calculator did not open')


def display():
    return next(node for node in descendants(dialog) if 'display' in node.name.lower())


print('   display:', spoken(display()))
for line in heard_while(['object:text-changed', 'object:property-change:accessible-name',
                         'object:property-change:accessible-value'],
                        lambda: subprocess.Popen(['xdotool', 'type', '--delay', '150', '6*7=']), 4):
    print('   heard:', line)
print('   display after 6*7=:', spoken(display()))
subprocess.run(['xdotool', 'key', 'Escape'], check=True)

# the precision map: its own window, the chart and one item a column
precision = next(node for node in descendants(window)
                 if node.getRole() == pyatspi.ROLE_PUSH_BUTTON and node.name == 'Precision Map')
click(precision)
chart = None
for _ in range(240):  # the map takes a few hundred round trips
    dialog = next((node for node in app if node is not None and node.name.startswith('Precision map')), None)
    chart = dialog and next((node for node in descendants(dialog) if node.getRole() == pyatspi.ROLE_CHART), None)
    if chart is not None and chart.childCount > 0:
        break
    time.sleep(0.5)
print('\nthe Precision Map window:', spoken(dialog) if dialog else None)
if chart is None:
    sys.exit('the precision map has no chart a screen reader can find')
print('   ', spoken(chart))
for item in chart:
    print('      ', spoken(item))
subprocess.run(['xdotool', 'key', 'Escape'], check=True)

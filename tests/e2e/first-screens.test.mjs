// The first screens as a new user meets them: a blank farm name refused in
// the page's language, a 40-character name without spaces, the sidebar
// inside the window with a visible focus ring, and print in the dark theme.
import assert from 'node:assert/strict';
import { before, test } from 'node:test';
import { dictionaries } from './dictionary.mjs';
import { fieldRefusal } from './events.mjs';
import { appForFile, createFarm, hostSql, passSetup, pickerInLanguage, switchFarm, texts } from './steps.mjs';
import { eventually } from '../settle.mjs';

const LONG_NAME = 'Fermedesoliviersdelavalléeduhautatlasnor';
const SIZES = [
  { width: 1360, height: 860 },
  { width: 1024, height: 680 },
];

const app = await appForFile();
const { page } = app;

before(async () => {
  await page.setViewportSize(SIZES[0]);
});

const sidebar = () => page.locator('aside.sidebar');

test("a farm name left empty or blank is refused in the page's language, naming the field", async () => {
  // The language changes between cases, so each refusal's text is new on the page.
  const cases = [
    ['ar', ''],
    ['fr', ''],
    ['ar', '   '],
    ['fr', '   '],
  ];
  for (const [lang, typed] of cases) {
    await pickerInLanguage(page, lang);
    const field = page.getByLabel(texts[lang].firstFarmName);
    await field.fill(typed);
    await page.getByRole('button', { name: texts[lang].createFarm }).click();
    const refusal = fieldRefusal(dictionaries[lang], 'required', texts[lang].firstFarmName);
    await eventually(async () => assert.equal(await page.locator('.farm-picker [role=alert]').textContent(), refusal, `${lang} "${typed}"`));
    // The field at fault has the focus, and no farm was made.
    await eventually(async () => assert.ok(await field.evaluate((input) => input === document.activeElement), `${lang} "${typed}"`));
    assert.deepEqual(await hostSql(app.host, 'list_farms', {}), []);
  }
  await page.getByLabel(texts.fr.firstFarmName).clear();
});

test('a 40-character name without spaces keeps the logos, the arrow and the language choice in place', async () => {
  assert.equal(LONG_NAME.length, 40);
  await createFarm(page, 'fr', LONG_NAME);
  await eventually(async () => {
    const choice = await page.locator('.setup .seg').evaluate((seg) => [seg.offsetWidth, seg.parentElement.clientWidth]);
    assert.ok(choice[0] < choice[1] / 2, `language choice ${choice[0]} of ${choice[1]} pixels`);
  });
  await passSetup(page, 'fr');
  await eventually(async () => {
    const brand = await sidebar().locator('.brand').evaluate((b) => ({
      logo: b.querySelector('svg').getBoundingClientRect().width,
      overflows: b.scrollWidth > b.clientWidth,
    }));
    assert.deepEqual(brand, { logo: 44, overflows: false });
  });

  await switchFarm(page, 'fr');
  await eventually(async () => {
    const card = await page.locator('.farm-item').first().evaluate((item) => {
      const box = item.getBoundingClientRect();
      const arrow = item.querySelector('.farm-arrow').getBoundingClientRect();
      return {
        logo: item.querySelector('svg').getBoundingClientRect().width,
        arrowInside: arrow.left >= box.left && arrow.right <= box.right,
        overflows: item.scrollWidth > item.clientWidth,
      };
    });
    assert.deepEqual(card, { logo: 52, arrowInside: true, overflows: false });
  });
  await page.locator('.farm-item').first().click();
  await sidebar().waitFor();
});

/**
 * The sidebar buttons outside the window: as it opens, or each once the
 * sidebar is scrolled to it (`scroll`); the window itself must never scroll.
 */
function sidebarOutside(scroll) {
  return sidebar().evaluate((aside, scroll) => {
    const out = [];
    for (const button of aside.querySelectorAll('button')) {
      if (scroll) button.scrollIntoView({ block: 'nearest' });
      const r = button.getBoundingClientRect();
      // Within a pixel: fractional line heights meet whole-pixel scrolling.
      const inside = r.top >= -1 && r.bottom <= innerHeight + 1 && r.left >= 0 && r.right <= innerWidth && scrollY === 0;
      if (!inside) out.push(button.textContent);
    }
    aside.scrollTop = 0;
    return out;
  }, scroll);
}

test('every sidebar button lies inside the window in both languages, scrolling the sidebar alone at the minimum size', async () => {
  for (const lang of ['fr', 'ar']) {
    if (lang === 'ar') {
      await sidebar().getByRole('button', { name: texts.ar.language, exact: true }).click();
      await page.locator(`html[lang=ar]`).waitFor({ state: 'attached' });
    }
    for (const [size, scroll] of [
      [SIZES[0], false],
      [SIZES[1], true],
    ]) {
      await page.setViewportSize(size);
      await eventually(async () => assert.deepEqual(await sidebarOutside(scroll), [], `${lang} ${size.width}x${size.height}`));
    }
  }
  await page.setViewportSize(SIZES[0]);
});

/** WCAG contrast of two CSS colours "rgb(r, g, b)". */
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, b2] = css.match(/\d+(\.\d+)?/g).slice(0, 3).map((v) => {
      const c = Number(v) / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
  };
  const [hi, lo] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

test('keyboard focus in the sidebar shows a ring of at least 3:1 against the sidebar and the current entry', async () => {
  await sidebar().getByRole('search').getByRole('textbox').focus();
  for (let i = 0; i < 2; i++) {
    await page.keyboard.press('Tab');
    await eventually(async () => {
      const entry = await page.evaluate(() => {
        const focused = document.activeElement;
        const style = getComputedStyle(focused);
        return {
          name: focused.textContent,
          ring: style.outlineStyle === 'none' ? null : style.outlineColor,
          width: parseFloat(style.outlineWidth),
          behind: [getComputedStyle(document.querySelector('aside.sidebar')).backgroundColor, style.backgroundColor],
        };
      });
      assert.ok(entry.ring && entry.width >= 2, `${entry.name}: ring ${entry.ring} ${entry.width}px`);
      for (const behind of entry.behind) {
        if (behind === 'rgba(0, 0, 0, 0)') continue;
        assert.ok(contrast(entry.ring, behind) >= 3, `${entry.name}: ${entry.ring} on ${behind}`);
      }
    });
  }
});

/** The colours of the classes a printed page shows, under the given media. */
async function printedColours(media) {
  await page.emulateMedia({ media });
  const colours = await page.evaluate(() => {
    const content = document.querySelector('main.content');
    const sample = document.createElement('div');
    sample.innerHTML = `<div class="card alert-card"><span class="muted">m</span><span class="badge">b</span>
      <table class="table"><tbody><tr class="group-row"><td>g</td></tr><tr><td class="num">1</td></tr></tbody></table></div>
      <div class="stat"><div class="stat-label">l</div><div class="stat-value">1</div></div>`;
    content.append(sample);
    const read = (selector) => {
      const style = getComputedStyle(document.querySelector(selector));
      return [style.color, style.backgroundColor];
    };
    const out = Object.fromEntries(
      ['body', '.alert-card', '.muted', '.badge', '.group-row td', '.table td.num', '.stat', '.stat-label'].map((s) => [
        s,
        read(s),
      ]),
    );
    sample.remove();
    return out;
  });
  await page.emulateMedia({ media: null });
  return colours;
}

test('printed in the dark theme, the page has the light theme colours, black on white', async () => {
  const theme = (name) => page.locator(`html[data-theme=${name}]`).waitFor({ state: 'attached' });
  await sidebar().getByRole('button', { name: texts.ar.dark }).click();
  await theme('dark');
  const darkPrint = await eventually(async () => {
    const darkScreen = await printedColours('screen');
    const print = await printedColours('print');
    assert.deepEqual(print.body, ['rgb(0, 0, 0)', 'rgb(255, 255, 255)']);
    assert.equal(print['.muted'][0], 'rgb(107, 122, 112)');
    // The screen keeps its dark theme.
    assert.notDeepEqual(darkScreen['.alert-card'], print['.alert-card']);
    return print;
  });
  await sidebar().getByRole('button', { name: texts.ar.light }).click();
  await theme('light');
  await eventually(async () => assert.deepEqual(darkPrint, await printedColours('print')));
});

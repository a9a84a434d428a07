// The one way pages draw a chart. In Arabic a chart reads from right to left:
// its rows are given newest first, so the newest stands at the left end, and
// the Y axis stands on the right.
import { Area, AreaChart, Bar, BarChart, CartesianGrid, Legend, ResponsiveContainer, Tooltip, XAxis, YAxis } from 'recharts';
import { formatMoney } from '../i18n/format';
import { useI18n } from '../i18n/I18nContext';
import type { Lang } from '../i18n/messages';
import type { T } from '../i18n/translator';
import { usePrinting } from './print';

export interface ChartSeries {
  key: string;
  name: string;
  color: string;
  /** Series with the same stack id are drawn on one another. */
  stack?: string;
}

/** Money bars over time: capital and operating expenses stacked, the incomes beside them. */
export function moneySeries(t: T): ChartSeries[] {
  return [
    { key: 'capital', name: t('capital'), color: '#c08a1e', stack: 'out' },
    { key: 'operating', name: t('operating'), color: '#b4532a', stack: 'out' },
    { key: 'incomes', name: t('income'), color: '#2f7d4a' },
  ];
}

const grouped = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 2 });
// Short figures keep every digit down to the unit: a label never rounds its gridline away.
const millions = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 6 });
const billions = new Intl.NumberFormat('fr-FR', { maximumFractionDigits: 9 });

/** A Y axis figure: grouped below a million ("120 000"), else short and exact ("1,5 M", "1,05 M", "1,2 Md"). */
export function axisText(value: number, t: T): string {
  const size = Math.abs(value);
  if (size >= 1e9) return t('axisBillions').replace('{n}', billions.format(value / 1e9));
  if (size >= 1e6) return t('axisMillions').replace('{n}', millions.format(value / 1e6));
  return grouped.format(value);
}

/** The highest and lowest sums the chart draws: stacked series add up, the others stand alone. */
function dataRange<R>(rows: readonly R[], series: readonly ChartSeries[]): { top: number; bottom: number } {
  let top = 0;
  let bottom = 0;
  for (const row of rows) {
    const sums = new Map<string, number>();
    for (const s of series) {
      const value = Number((row as Record<string, unknown>)[s.key]) || 0;
      const stack = s.stack ?? s.key;
      sums.set(stack, (sums.get(stack) ?? 0) + value);
    }
    for (const sum of sums.values()) {
      top = Math.max(top, sum);
      bottom = Math.min(bottom, sum);
    }
  }
  return { top, bottom };
}

/**
 * Y axis ticks on round values, 1, 2 or 5 times a power of ten apart, from 0
 * to the first tick at or above the data's top (about five in all), so that
 * every gridline reads as a round figure. None for a chart without figures
 * above 0 or with some below it: the chart's own choice stands then.
 */
export function axisTicks(top: number, bottom = 0, whole = false): number[] | undefined {
  if (!(top > 0) || !Number.isFinite(top) || bottom < 0) return undefined;
  const rough = top / 4;
  const power = 10 ** Math.floor(Math.log10(rough));
  let step = [1, 2, 5, 10].map((m) => m * power).find((s) => s >= rough * (1 - 1e-12)) ?? 10 * power;
  if (whole) step = Math.max(1, Math.ceil(step));
  const count = Math.ceil(top / step - 1e-9);
  // toPrecision drops the float dust of steps such as 0.1 × 3.
  return Array.from({ length: count + 1 }, (_, i) => Number((i * step).toPrecision(12)));
}

/** The Y axis width its longest figure needs, in pixels at the axis's font size. */
export function axisWidth(ticks: readonly number[] | undefined, top: number, t: T): number {
  // Without ticks of its own the axis rounds up its top tick: leave room for one more digit than the data's top.
  const longest = ticks
    ? Math.max(...ticks.map((tick) => axisText(tick, t).length))
    : Math.max(axisText(top, t).length, axisText(top * 10, t).length - 1);
  return Math.ceil(longest * 7 + 14);
}

/** The rows in drawing order and the Y axis side for the language. */
export function chartLayout<R>(rows: readonly R[], lang: Lang): { rows: R[]; yAxis: 'left' | 'right' } {
  return lang === 'ar' ? { rows: [...rows].reverse(), yAxis: 'right' } : { rows: [...rows], yAxis: 'left' };
}

export interface FarmChartProps<R> {
  type: 'area' | 'bar';
  /** Oldest first, as the figures give them. */
  rows: readonly R[];
  xKey: keyof R;
  series: readonly ChartSeries[];
  height: number;
  /** Tooltip values as amounts. */
  money?: boolean;
  /** Whole numbers only on the Y axis (head counts). */
  whole?: boolean;
}

const tick = { fontSize: 11 };
// On paper the chart is laid out for the sheet, not for the window it was
// printed from (the engine measures no size while it prints): the width a
// card's inside has on A4 or Letter with the engines' margins.
export const PRINT_CHART_WIDTH = 640;
// The tooltip box follows the theme (its default is white with grey text).
const tipBox = { background: 'var(--panel)', borderColor: 'var(--line)', color: 'var(--text)' };
const tipLabel = { color: 'var(--text)' };

export function FarmChart<R>({ type, rows, xKey, series, height, money, whole }: FarmChartProps<R>) {
  const { lang, t } = useI18n();
  const printing = usePrinting();
  const layout = chartLayout(rows, lang);
  const data = layout.rows as Record<string, unknown>[];
  const { top, bottom } = dataRange(rows, series);
  const ticks = axisTicks(top, bottom, whole);
  const axes = [
    <CartesianGrid key="grid" strokeDasharray="3 3" stroke="var(--line)" />,
    <XAxis key="x" dataKey={xKey as string} tick={tick} interval="preserveStartEnd" />,
    <YAxis
      key="y"
      orientation={layout.yAxis}
      tick={tick}
      allowDecimals={!whole}
      ticks={ticks}
      domain={ticks ? [0, ticks[ticks.length - 1]!] : undefined}
      width={axisWidth(ticks, top, t)}
      tickFormatter={(value: number) => axisText(value, t)}
    />,
    <Tooltip
      key="tip"
      contentStyle={tipBox}
      labelStyle={tipLabel}
      formatter={money ? (value) => formatMoney(Number(value)) : undefined}
    />,
    <Legend key="legend" />,
  ];
  const size = printing ? { width: PRINT_CHART_WIDTH, height } : {};
  const chart =
    type === 'area' ? (
      <AreaChart data={data} {...size}>
        {axes}
        {series.map((s) => (
          <Area
            key={s.key}
            type="monotone"
            dataKey={s.key}
            name={s.name}
            stroke={s.color}
            fill={`${s.color}33`}
            stackId={s.stack}
            isAnimationActive={false}
          />
        ))}
      </AreaChart>
    ) : (
      <BarChart data={data} {...size}>
        {axes}
        {series.map((s) => (
          <Bar key={s.key} dataKey={s.key} name={s.name} fill={s.color} stackId={s.stack} isAnimationActive={false} />
        ))}
      </BarChart>
    );
  return (
    <div className="chart" style={{ height }}>
      {printing ? (
        chart
      ) : (
        <ResponsiveContainer width="100%" height={height}>
          {chart}
        </ResponsiveContainer>
      )}
    </div>
  );
}
